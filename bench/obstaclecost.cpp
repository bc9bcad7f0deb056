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
    point p;
    while (std::fread(&p, sizeof p, 1, f) == 1) pool.push_back(p);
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
    std::vector<double> t[2];
    for (int n = 0; n < steps; ++n) {
        for (int k = 0; k < 2; ++k) {
            const int v = (n + k) % 2;
            const double t0 = milliseconds();
            step(w[v], ctx[v], in, out);
            t[v].push_back(milliseconds() - t0);
        }
    }
    for (auto& s : t) std::sort(s.begin(), s.end());
    const double a = t[0][t[0].size() / 2], b = t[1][t[1].size() / 2];
    std::printf("%zu particles, %d steps by turns on %d thread%s, ms fastest / median:\n", pool.size(), steps, threads,
                threads == 1 ? "" : "s");
    std::printf("no obstacle  %.3f / %.3f\n%4d walls    %.3f / %.3f   ratio of medians %.3f\n", t[0].front(), a, count,
                t[1].front(), b, b / a);
    return 0;
}
