// fluid2d-ab: two builds of the simulation in one process, stepped by turns
// from the same settled pool, each phase timed. On a shared machine, whose
// load comes and goes over seconds, taking turns step by step lets a busy
// spell hit both builds alike; the ratio of the medians is the figure to
// read. Both worlds must stay bit for bit the same, or the run fails.
//
// Usage: fluid2d-ab POOLFILE [STEPS [THREADS]]   (built by scripts/abtimes.sh;
// the two arithmetics' form is the target fluid2d-abarith, run by
// scripts/abarith.sh)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fluidA {
bool abthreads(int);
void abload(const char*, std::size_t);
void abstep(double*);
std::string abstate();
}  // namespace fluidA
namespace fluidB {
bool abthreads(int);
void abload(const char*, std::size_t);
void abstep(double*);
std::string abstate();
}  // namespace fluidB

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: fluid2d-ab POOLFILE [STEPS [THREADS]]\n");
        return 2;
    }
    const int steps = argc > 2 ? std::atoi(argv[2]) : 300;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
    if (threads < 1 || threads > 64 || !fluidA::abthreads(threads) || !fluidB::abthreads(threads)) {
        std::fprintf(stderr, "fluid2d-ab: cannot step both builds on %s threads\n", argc > 3 ? argv[3] : "1");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "rb");
    if (!f || steps < 2) {
        std::fprintf(stderr, "fluid2d-ab: cannot read %s\n", argv[1]);
        return 2;
    }
    std::vector<char> pool;
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) pool.insert(pool.end(), chunk, chunk + n);
    std::fclose(f);
    fluidA::abload(pool.data(), pool.size());
    fluidB::abload(pool.data(), pool.size());

    // Per phase (integrate, search, relax) and the whole step.
    std::vector<double> a[4], b[4];
    for (int n = 0; n < steps; ++n) {
        double ta[3], tb[3];
        // Which goes first alternates, so that neither always finds the
        // caches as the other left them.
        if (n % 2 == 0) {
            fluidA::abstep(ta);
            fluidB::abstep(tb);
        } else {
            fluidB::abstep(tb);
            fluidA::abstep(ta);
        }
        for (int p = 0; p < 3; ++p) {
            a[p].push_back(ta[p]);
            b[p].push_back(tb[p]);
        }
        a[3].push_back(ta[0] + ta[1] + ta[2]);
        b[3].push_back(tb[0] + tb[1] + tb[2]);
    }
    // Unless B was built to step another model (scripts/abtimes.sh with
    // ABVISCOSITY), the two must end alike.
#ifndef FLUID_AB_DIFFERENT
    if (fluidA::abstate() != fluidB::abstate()) {
        std::fprintf(stderr, "fluid2d-ab: the two builds ended in different states\n");
        return 1;
    }
#endif
    const char* names[4] = {"integrate", "search", "relax", "step"};
    std::printf("%d steps by turns on %d thread%s, ms: fastest / median of A and B, and B's median over A's\n", steps,
                threads, threads == 1 ? "" : "s");
    for (int p = 0; p < 4; ++p) {
        std::sort(a[p].begin(), a[p].end());
        std::sort(b[p].begin(), b[p].end());
        const double ma = a[p][a[p].size() / 2], mb = b[p][b[p].size() / 2];
        std::printf("%-9s  A %.3f / %.3f   B %.3f / %.3f   B/A %.3f\n", names[p], a[p].front(), ma, b[p].front(), mb,
                    mb / ma);
    }
    return 0;
}
