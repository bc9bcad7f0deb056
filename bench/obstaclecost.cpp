// fluid2d-obstaclecost: what obstacles cost the step. Two copies of one
// settled pool, one with walls across it, stepped by turns in one process
// (a busy spell of the shared machine hits both alike); the medians of the
// steps and their ratio.
//
// Usage: fluid2d-obstaclecost POOLFILE [STEPS [WALLS [THREADS]]]
//        (default: 300 100 1; the pools are fluid2d-bench's, scripts/bench.sh)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "exec/workers.h"
#include "script/scriptedinput.h"
#include "sim/context.h"
#include "sim/console.h"
#include "sim/step.h"
#include "sim/world.h"

using namespace fluid;

namespace {

class nullconsole final : public console {
public:
    void printline(const std::string&) override {}
};

double milliseconds() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// `count` walls 4 pixels thick and 60 long, slanted alternately, in rows
// and columns over the box below y = 150.
void walls(world& w, int count) {
    const int cols = 10, rows = (count + cols - 1) / cols;
    for (int i = 0; i < count; ++i) {
        const float x = 60.0f + 90.0f * static_cast<float>(i % cols);
        const float y = 170.0f + 500.0f * static_cast<float>(i / cols) / static_cast<float>(std::max(rows - 1, 1));
        const float tilt = i % 2 == 0 ? 15.0f : -15.0f;
        w.obstacles.addwall(x, y - tilt, x + 60.0f, y + tilt, 4.0f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fluid2d-obstaclecost POOLFILE [STEPS [WALLS [THREADS]]]\n");
        return 2;
    }
    const int steps = argc > 2 ? std::atoi(argv[2]) : 300;
    const int count = argc > 3 ? std::atoi(argv[3]) : 100;
    const int threads = argc > 4 ? std::atoi(argv[4]) : 1;
    std::FILE* f = std::fopen(argv[1], "rb");
    if (f == nullptr || steps < 2 || count < 0 || count > 1000 || threads < 1 || threads > 64) {
        std::fprintf(stderr, "fluid2d-obstaclecost: cannot read %s, or a bad count\n", argv[1]);
        return 2;
    }
    std::vector<point> pool;
    point read;
    while (std::fread(&read, sizeof read, 1, f) == 1) pool.push_back(read);
    std::fclose(f);

    workers pool1(threads);
    world w[2];
    stepcontext ctx[2];
    for (int v = 0; v < 2; ++v) {
        ctx[v].pool = &pool1;
        for (const point& q : pool) addparticle(w[v], q.x, q.y) = q;
    }
    walls(w[1], count);
    script::scriptedinput in;
    nullconsole out;
    // The walls' first steps put out the particles they were drawn over.
    for (int n = 0; n < 20; ++n)
        for (int v = 0; v < 2; ++v) step(w[v], ctx[v], in, out);
    // By phase: the step's four and the obstacles' own, then the whole step.
    std::vector<double> t[2][6];
    for (int n = 0; n < steps; ++n) {
        for (int k = 0; k < 2; ++k) {
            const int v = (n + k) % 2;
            double at[6];
            at[0] = milliseconds();
            integrate(w[v], ctx[v], in);
            at[1] = milliseconds();
            searchneighbors(w[v], ctx[v]);
            at[2] = milliseconds();
            report(w[v], in, out);
            relax(w[v], ctx[v]);
            at[3] = milliseconds();
            collide(w[v], ctx[v]);
            at[4] = milliseconds();
            for (int p = 0; p < 4; ++p) t[v][p].push_back(at[p + 1] - at[p]);
            t[v][4].push_back(at[4] - at[0]);
        }
    }
    std::printf("%zu particles, %d steps by turns on %d thread%s, ms fastest / median, without and with %d walls:\n",
                pool.size(), steps, threads, threads == 1 ? "" : "s", count);
    const char* names[5] = {"integrate", "search", "relax", "collide", "step"};
    for (int p = 0; p < 5; ++p) {
        for (auto& s : t) std::sort(s[p].begin(), s[p].end());
        const double a = t[0][p][t[0][p].size() / 2], b = t[1][p][t[1][p].size() / 2];
        std::printf("%-9s  %.3f / %.3f   %.3f / %.3f   ratio of medians %.3f\n", names[p], t[0][p].front(), a,
                    t[1][p].front(), b, b / a);
    }
    return 0;
}
