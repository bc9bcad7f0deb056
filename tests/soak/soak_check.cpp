// fluid_soak SCRIPT...: runs replay scripts with the state checked after every
// frame, for hostile input (far-away, huge, tiny and stacked particles, the
// pointer at the ends of the int32 range, reports on tiny scenes).
//
// Each frame is run phase by phase so that the binning can be checked between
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
// At the end the script is run once more by the replay runner itself and its
// output must match the checked run byte for byte, so that the phases called
// here are the very step the program runs.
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
#include "script/player.h"
#include "script/reader.h"
#include "script/scriptedinput.h"
#include "sim/console.h"
#include "sim/invariants.h"
#include "sim/random.h"
#include "sim/scene.h"
#include "sim/step.h"
#include "sim/world.h"
#include "tests/soak/statecheck.h"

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

class captureconsole final : public platform::console {
public:
    void printline(const std::string& text) override {
        text_ += text;
        text_ += "\r\n";
    }
    std::string take() { return std::move(text_); }

private:
    std::string text_;
};

// Appends a dump, as the runner writes it, to `to`.
void dumpinto(std::string& to, const world& w, bool decimal) {
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* f = open_memstream(&buf, &len);
    if (!f) std::abort();
    script::dump(w, f, decimal);
    std::fclose(f);
    to.append(buf, len);
    std::free(buf);
}

class soak {
public:
    soak(std::string name, workers& pool) : name_(std::move(name)) { ctx_.pool = &pool; }

    // Runs `script` with every check; returns false at the first failure.
    bool run(const std::vector<script::command>& script);
    std::string output() { return dumps_; }
    const std::string& failure() const { return failure_; }
    long long frames() const { return frame_; }
    std::int32_t peakparticles() const { return peakparticles_; }
    std::size_t peakrecords() const { return peakrecords_; }

private:
    bool frame(script::scriptedinput& in, platform::random& rng, bool& ended);
    bool fail(const std::string& what) {
        failure_ = name_ + ": frame " + std::to_string(frame_) + ": " + what;
        return false;
    }

    world w_;
    stepcontext ctx_;
    std::string name_;
    std::string failure_;
    std::string dumps_;
    captureconsole console_;
    long long frame_ = 0;
    std::vector<std::int32_t> cellpeak_;
    std::vector<unsigned char> wasmoderate_;
    std::int32_t peakparticles_ = 0;
    std::size_t peakrecords_ = 0;
    std::int32_t steadycount_ = -1;  // particle count of the current stretch
    long long steadyframes_ = 0;     // frames it has held
    std::size_t steadyheap_ = 0;     // heap once it had held settleframes
};

bool soak::frame(script::scriptedinput& in, platform::random& rng, bool& ended) {
    ++frame_;
    if (in.keyhit(platform::key_escape) != 0) {
        ended = true;
        return true;
    }
    if (in.keydown(platform::key_a) != 0) pour(w_, in, rng);
    if (w_.lastpoint + 1 > peakparticles_) peakparticles_ = w_.lastpoint + 1;

    wasmoderate_.assign(static_cast<std::size_t>(w_.lastpoint + 1), 0);
    for (std::int32_t i = 0; i <= w_.lastpoint; ++i) wasmoderate_[static_cast<std::size_t>(i)] = ismoderate(w_.allpoints[i]);

    integrate(w_, ctx_, in);
    if (std::string e = checkbinned(w_); !e.empty()) return fail("after integrate: " + e);
    for (std::size_t c = 0; c < w_.cells.size(); ++c)
        if (w_.cells[c].numpoints > cellpeak_[c]) cellpeak_[c] = w_.cells[c].numpoints;

    searchneighbors(w_, ctx_);
    std::uint64_t held = 0;
    for (std::int32_t i = 0; i <= w_.lastpoint; ++i) held += static_cast<std::uint64_t>(w_.allpoints[i].neighborcnt);
    if (held != w_.pairhits)
        return fail("the search accepted " + std::to_string(w_.pairhits) + " pairs but the particles hold " +
                    std::to_string(held) + " records");
    if (held > peakrecords_) peakrecords_ = held;
    if (w_.neighbors.size() > 2 * held + recordslack)
        return fail("the record store holds " + std::to_string(w_.neighbors.size()) + " records for " +
                    std::to_string(held) + " pairs");

    report(w_, in, console_);
    relax(w_, ctx_);
    dumps_ += console_.take();
    if (std::string e = checkstepped(w_); !e.empty()) return fail("after the step: " + e);

    for (std::size_t c = 0; c < w_.cells.size(); ++c) {
        const std::size_t need = std::max(cellinitial, static_cast<std::size_t>(cellpeak_[c]) + cellslack);
        if (w_.cells[c].points.size() > need)
            return fail("cell " + std::to_string(c) + " keeps " + std::to_string(w_.cells[c].points.size()) +
                        " slots; it never held more than " + std::to_string(cellpeak_[c]));
    }
    if (w_.neighbors.capacity() > 2 * peakrecords_ + recordslack)
        return fail("the record store keeps room for " + std::to_string(w_.neighbors.capacity()) +
                    " records; no step needed more than " + std::to_string(peakrecords_));

    if (w_.lastpoint + 1 != steadycount_) {
        steadycount_ = w_.lastpoint + 1;
        steadyframes_ = 0;
    }
    if (++steadyframes_ == settleframes) {
        steadyheap_ = heapbytes();
    } else if (steadyframes_ > settleframes && heapbytes() > steadyheap_ + heapslack) {
        return fail("the heap grew from " + std::to_string(steadyheap_) + " to " + std::to_string(heapbytes()) +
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
            return fail(buf);
        }
    }
    return true;
}

// Mirrors script::run command by command, with frame() in place of runframe.
bool soak::run(const std::vector<script::command>& script) {
    cellpeak_.assign(w_.cells.size(), 0);
    script::scriptedinput in;
    platform::random rng;
    bool paused = false;
    std::int64_t steps = 0;
    for (const script::command& c : script) {
        switch (c.what) {
            case script::op::point: {
                point& p = addparticle(w_, c.x, c.y);
                if (c.hasfy) p.fy = c.fy;
                break;
            }
            case script::op::block:
                for (std::int32_t r = 0; r < c.rows; ++r)
                    for (std::int32_t col = 0; col < c.cols; ++col)
                        addparticle(w_, static_cast<float>(c.bx + static_cast<double>(col) * c.gap),
                                    static_cast<float>(c.by + static_cast<double>(r) * c.gap));
                break;
            case script::op::pointer:
                if (c.at == 0) {
                    in.px = c.px;
                    in.py = c.py;
                } else {
                    in.moveat(c.at, c.px, c.py);
                }
                break;
            case script::op::start:
                startscene(w_, rng);
                break;
            case script::op::picture:
            case script::op::recording:
                break;
            case script::op::hold:
            case script::op::release: {
                const int v = c.what == script::op::hold ? 1 : 0;
                if (c.which == script::key::left)
                    in.leftdown = v;
                else if (c.which == script::key::right)
                    in.rightdown = v;
                else
                    in.adown = v;
                break;
            }
            case script::op::hit:
                in.hit(c.which == script::key::space ? platform::key_space : platform::key_escape);
                break;
            case script::op::frames:
                for (std::int32_t f = 0; f < c.n; ++f) {
                    bool ended = false;
                    if (paused && steps == 0) {
                        ++frame_;
                        ended = !pausedframe(in);
                    } else {
                        if (paused) --steps;
                        if (!frame(in, rng, ended)) return false;
                    }
                    if (ended) return true;
                    in.endframe();
                }
                break;
            case script::op::pause:
            case script::op::resume:
                paused = c.what == script::op::pause;
                steps = 0;
                break;
            case script::op::step:
                ++steps;
                break;
            case script::op::restart:
                restart(w_, rng);
                break;
            case script::op::dump:
                dumpinto(dumps_, w_, c.decimal);
                break;
        }
    }
    return true;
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
