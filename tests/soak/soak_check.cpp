// fluid_soak SCRIPT...: runs replay scripts with the state checked after every
// frame, for hostile input (far-away, huge, tiny and stacked particles, the
// pointer at the ends of the int32 range, reports on tiny scenes).
//
// The player runs the script, and its phase hook checks the binning between
// integrate and searchneighbors, and the whole step after relax. Per frame:
//   - checkbinned() and checkstepped() hold;
//   - the search accepted exactly the records it holds, and the shared record
//     store holds no more than twice that plus one chunk of its growth (no
//     storage growing at a constant particle count);
//   - no cell keeps more slots than its fullest moment needs;
//   - at a constant particle count the heap stops growing: once the count
//     has held for 200 frames, the heap may not grow by more than 4 MiB
//     while it keeps holding (a leak of a few bytes a particle a frame
//     crosses that within a few hundred frames);
//   - a particle that went into the step with moderate, finite numbers comes
//     out finite: a particle flung to infinity may turn into a NaN itself,
//     but it must never poison the particles around it.
// At the end the script is run once more by the replay runner itself, on one
// thread, and its output must match the checked run byte for byte.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define FLUID_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FLUID_SOAK_ASAN 1
#endif
#endif
#ifdef FLUID_SOAK_ASAN
#include <sanitizer/allocator_interface.h>
#endif

#include "exec/threadcount.h"
#include "exec/workers.h"
#include "platform/console.h"
#include "script/player.h"
#include "script/reader.h"
#include "sim/invariants.h"
#include "sim/step.h"
#include "sim/world.h"
#include "statecheck.h"

namespace {

using namespace fluid;
using statecheck::finite;
using statecheck::ismoderate;

// A slot count a cell may keep beyond its fullest moment: addpoint grows by
// 10 once fewer than three slots are left, so 12 past the peak at most.
constexpr std::size_t cellslack = 12;
constexpr std::size_t cellinitial = 50;
// Records the store may keep beyond twice the most a step needed: it grows
// in chunks of up to this many.
constexpr std::size_t recordslack = std::size_t{1} << 16;
// How long a particle count must hold before the heap is measured, in
// frames, and how much it may grow after that, in bytes.
constexpr long long settleframes = 200;
constexpr std::size_t heapslack = std::size_t{4} << 20;

// Bytes the program holds on the heap now.
std::size_t heapbytes() {
#ifdef FLUID_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// A check that failed, thrown from between two phases: the frame goes no
// further on a state known to be wrong.
struct checkfailed {
    std::string what;
};

// The checks, between the phases of every frame the player works.
class soak final : public phasewatch, public script::watcher {
public:
    soak(std::string name, workers& pool) : name_(std::move(name)) {
        ctx_.pool = &pool;
        ctx_.threadsfrom = 0;  // every scene on the threads
    }

    // Runs `script` with every check; returns false at the first failure.
    bool run(const std::vector<script::command>& script);
    std::string output() { return output_; }
    const std::string& failure() const { return failure_; }
    long long frames() const { return frames_; }
    std::int32_t peakparticles() const { return peakparticles_; }
    std::size_t peakrecords() const { return peakrecords_; }

    void begin(phase p) override;
    void frame(const script::runstatus& status) override { frames_ = status.framesdone; }
    void beforedump() override {}

private:
    // Throws for the frame under way.
    [[noreturn]] void fail(const std::string& what) { throw checkfailed{what}; }
    void poured();
    void integrated();
    void searched();
    void stepped();

    world w_;
    stepcontext ctx_;
    std::string name_;
    std::string failure_;
    std::string output_;
    long long frames_ = 0;
    std::vector<std::int32_t> cellpeak_;
    std::vector<unsigned char> wasmoderate_;
    std::int32_t peakparticles_ = 0;
    std::size_t peakrecords_ = 0;
    std::int32_t steadycount_ = -1;  // particle count of the current stretch
    long long steadyframes_ = 0;     // frames it has held
    std::size_t steadyheap_ = 0;     // heap once it had held settleframes
};

// Each check runs as the phase after the one it checks begins.
void soak::begin(phase p) {
    switch (p) {
        case phase::pour: break;
        case phase::integrate: poured(); break;
        case phase::search: integrated(); break;
        case phase::report: searched(); break;
        case phase::relax: break;
        case phase::done: stepped(); break;
    }
}

void soak::poured() {
    if (w_.lastpoint + 1 > peakparticles_) peakparticles_ = w_.lastpoint + 1;
    wasmoderate_.assign(static_cast<std::size_t>(w_.lastpoint + 1), 0);
    for (std::int32_t i = 0; i <= w_.lastpoint; ++i) wasmoderate_[static_cast<std::size_t>(i)] = ismoderate(w_.allpoints[i]);
}

void soak::integrated() {
    if (std::string e = checkbinned(w_); !e.empty()) fail("after integrate: " + e);
    if (cellpeak_.size() < w_.cells.size()) cellpeak_.resize(w_.cells.size(), 0);
    for (std::size_t c = 0; c < w_.cells.size(); ++c)
        if (w_.cells[c].numpoints > cellpeak_[c]) cellpeak_[c] = w_.cells[c].numpoints;
}

void soak::searched() {
    std::uint64_t held = 0;
    for (std::int32_t i = 0; i <= w_.lastpoint; ++i) held += static_cast<std::uint64_t>(w_.allpoints[i].neighborcnt);
    if (held != w_.pairhits)
        fail("the search accepted " + std::to_string(w_.pairhits) + " pairs but the particles hold " +
             std::to_string(held) + " records");
    if (held > peakrecords_) peakrecords_ = held;
    if (w_.neighbors.size() > 2 * held + recordslack)
        fail("the record store holds " + std::to_string(w_.neighbors.size()) + " records for " +
             std::to_string(held) + " pairs");
}

void soak::stepped() {
    if (std::string e = checkstepped(w_); !e.empty()) fail("after the step: " + e);

    for (std::size_t c = 0; c < w_.cells.size(); ++c) {
        const std::size_t need = std::max(cellinitial, static_cast<std::size_t>(cellpeak_[c]) + cellslack);
        if (w_.cells[c].points.size() > need)
            fail("cell " + std::to_string(c) + " keeps " + std::to_string(w_.cells[c].points.size()) +
                 " slots; it never held more than " + std::to_string(cellpeak_[c]));
    }
    if (w_.neighbors.capacity() > 2 * peakrecords_ + recordslack)
        fail("the record store keeps room for " + std::to_string(w_.neighbors.capacity()) +
             " records; no step needed more than " + std::to_string(peakrecords_));

    if (w_.lastpoint + 1 != steadycount_) {
        steadycount_ = w_.lastpoint + 1;
        steadyframes_ = 0;
    }
    if (++steadyframes_ == settleframes) {
        steadyheap_ = heapbytes();
    } else if (steadyframes_ > settleframes && heapbytes() > steadyheap_ + heapslack) {
        fail("the heap grew from " + std::to_string(steadyheap_) + " to " + std::to_string(heapbytes()) +
             " bytes over " + std::to_string(steadyframes_ - settleframes) + " frames at a constant " +
             std::to_string(steadycount_) + " particles");
    }

    for (std::int32_t i = 0; i < static_cast<std::int32_t>(wasmoderate_.size()); ++i) {
        const point& p = w_.allpoints[i];
        if (wasmoderate_[static_cast<std::size_t>(i)] && !finite(p)) {
            char buf[256];
            std::snprintf(buf, sizeof buf, "particle %d went into the step finite and came out with x %a y %a fx %a fy %a rho %a",
                          i, static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.fx),
                          static_cast<double>(p.fy), static_cast<double>(p.rho));
            fail(buf);
        }
    }
}

// No pictures: the soak checks the state, not the drawing.
bool nopicture(const world&, view, const std::string&, std::string&) { return true; }

// The script played by the player itself, every frame's work checked
// between its phases.
bool soak::run(const std::vector<script::command>& script) {
    cellpeak_.assign(w_.cells.size(), 0);
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    if (!f) std::abort();
    bool ok = true;
    {
        platform::fileconsole out(f);
        script::player play(w_, ctx_, script, f, out, this);
        play.phases = this;
        play.takepicture = nopicture;
        try {
            for (script::player::result r = script::player::result::frame; r == script::player::result::frame;) {
                r = play.next();
                if (r == script::player::result::failed) {
                    failure_ = name_ + ": line " + std::to_string(play.status.line) + ": " + play.status.failure;
                    ok = false;
                }
            }
        } catch (const checkfailed& e) {
            failure_ = name_ + ": frame " + std::to_string(frames_ + 1) + ": " + e.what;
            ok = false;
        }
    }
    std::fclose(f);
    output_.assign(buf, len);
    std::free(buf);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // --threads N: the checked run steps on N threads; the runner's own run,
    // which it must match, on one.
    int threads = 1;
    int a = 1;
    if (argc > 2 && std::string(argv[1]) == "--threads") {
        std::string why;
        if (!readthreadcount(argv[2], threads, why)) {
            std::fprintf(stderr, "fluid_soak: --threads wants a whole number from 1 to %d\n", workers::most);
            return 2;
        }
        a = 3;
    }
    if (a >= argc) {
        std::fprintf(stderr, "usage: fluid_soak [--threads N] SCRIPT...\n");
        return 2;
    }
    workers pool(threads);
    int failures = 0;
    for (; a < argc; ++a) {
        const std::string name = argv[a];
        std::ifstream file(name, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        if (!file) {
            std::fprintf(stderr, "fluid_soak: cannot read %s\n", name.c_str());
            return 2;
        }
        std::vector<script::command> script;
        script::scripterror err;
        if (!script::readscript(text.str(), script, err)) {
            std::fprintf(stderr, "fluid_soak: %s: line %d: %s\n", name.c_str(), err.line, err.message.c_str());
            return 2;
        }

        soak s(name, pool);
        if (!s.run(script)) {
            std::fprintf(stderr, "fluid_soak: %s\n", s.failure().c_str());
            ++failures;
            continue;
        }
        if (s.output() != statecheck::replayoutput(script)) {
            std::fprintf(stderr, "fluid_soak: %s: the checked run and the runner's own run differ\n", name.c_str());
            ++failures;
            continue;
        }
        std::printf("%s: %lld frames on %d threads, up to %d particles and %zu records, every check held\n",
                    name.c_str(), s.frames(), threads, s.peakparticles(), s.peakrecords());
    }
    return failures == 0 ? 0 : 1;
}
