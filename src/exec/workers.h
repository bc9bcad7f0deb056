// The threads a world's steps run on: a pool made once, at start-up, that
// runs numbered jobs on every thread, the calling one included, and returns
// when all are done (the simulation's parallelfor, sim/parallel.h). Each
// thread starts on a block of the jobs, the same block every time (the
// caller the first), so that the threads keep to their parts of the work
// from call to call; a thread done with its block helps with the others',
// so which thread finishes which job is left to chance. The phases cut
// their work so that the results cannot depend on it.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/parallel.h"

namespace fluid {

class workers final : public parallelfor {
public:
    // The most threads a pool takes: more than any desktop has cores, and
    // few enough that a typing slip (--threads 1000) is refused.
    static constexpr int most = 64;
    // Whether this build can start threads at all (a browser build without
    // thread support cannot: every pool there is the calling thread alone).
    static const bool canthread;

    // How the threads a pool starts are made to compute as the thread that
    // makes the pool does: `capture` runs on the maker as the pool is made,
    // and each new thread runs `enter` with what it returned before its
    // first job. The program sets this once, before its first pool, with
    // its floating-point state (platform/system.h), which a new thread does
    // not inherit everywhere: 64-bit Windows starts every thread with the
    // x87 unit at 53 bits. Unset, threads compute as the system starts them.
    struct threadstart {
        std::uint64_t (*capture)() = nullptr;
        void (*enter)(std::uint64_t) = nullptr;
    };
    static void setthreadstart(threadstart hook);

    // A pool of `threads` (1 to most; 1 where canthread is false): the
    // calling thread and threads - 1 started here, each entered as the
    // thread start says. A pool of 1 starts none.
    explicit workers(int threads);
    ~workers();

private:
    void runregion(const region& r) override;

    struct shared;
    std::unique_ptr<shared> shared_;
};

}  // namespace fluid
