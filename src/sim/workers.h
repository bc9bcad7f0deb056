// The threads a world's steps run on: a pool made once, at start-up, that
// runs numbered jobs on every thread, the calling one included, and returns
// when all are done. Each thread starts on a block of the jobs, the same
// block every time (the caller the first), so that the threads keep to
// their parts of the work from call to call; a thread done with its block
// helps with the others', so which thread finishes which job is left to
// chance. The phases cut their work so that the results cannot depend on
// it.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

namespace fluid {

class workers {
public:
    // The most threads a pool takes: more than any desktop has cores, and
    // few enough that a typing slip (--threads 1000) is refused.
    static constexpr int most = 64;
    // Whether this build can start threads at all (a browser build without
    // thread support cannot: every pool there is the calling thread alone).
    static const bool canthread;

    // A pool of `threads` (1 to most; 1 where canthread is false): the
    // calling thread and threads - 1 started here, each with the
    // floating-point state of the calling thread. A pool of 1 starts none.
    explicit workers(int threads);
    ~workers();
    workers(const workers&) = delete;
    workers& operator=(const workers&) = delete;

    int count() const { return count_; }

    // The pool the programs make when not told otherwise: defaultfor the
    // processors this process may run on.
    static int defaultcount();
    // Half the processors, at least 1 and at most defaultmost: on two
    // cores the fluid keeps to one and leaves the other to the drawing
    // (Mesa's software renderer draws on every core it finds) and the rest
    // of the system; on more, each further thread gains less than the one
    // before and spends more processor time waiting at the ends of the
    // passes.
    static constexpr int defaultmost = 8;
    static int defaultfor(int processors);
    // The processors this process may run on (0 when unknown; 1 where
    // canthread is false).
    static int processors();
    // Reads a thread count as the programs take it: a whole number from 1
    // to most, in decimal. Returns false for anything else.
    static bool readcount(const char* text, int& threads);

    // Runs job(j) for every j in [0, n) and returns when all have returned.
    // On one thread the jobs run in order, on the caller; otherwise in any
    // order, on any thread. The first exception a job throws is thrown
    // again here, on the calling thread, once every job under way has
    // returned; jobs not yet started then do not run.
    template <class Job>
    void run(std::int32_t n, Job&& job) {
        run(n, [] {}, std::forward<Job>(job));
    }

    // The same, the calling thread running first() before it joins in: for
    // work that must stay on the calling thread (reading input) and can go
    // on while the others run the jobs.
    template <class First, class Job>
    void run(std::int32_t n, First&& first, Job&& job) {
        if (count_ == 1) {
            first();
            for (std::int32_t j = 0; j < n; ++j) job(j);
            return;
        }
        using J = std::remove_reference_t<Job>;
        using F = std::remove_reference_t<First>;
        region r;
        r.n = n;
        r.job = [](void* c, std::int32_t j) { (*static_cast<J*>(c))(j); };
        r.jobcontext = const_cast<void*>(static_cast<const void*>(&job));
        r.first = [](void* c) { (*static_cast<F*>(c))(); };
        r.firstcontext = const_cast<void*>(static_cast<const void*>(&first));
        runregion(r);
    }

    // What run hands to the threads: the jobs and the caller's first part,
    // as plain function pointers (nothing allocated per call).
    struct region {
        std::int32_t n = 0;
        void (*job)(void*, std::int32_t) = nullptr;
        void* jobcontext = nullptr;
        void (*first)(void*) = nullptr;
        void* firstcontext = nullptr;
    };

private:
    void runregion(const region& r);

    struct shared;
    int count_;
    std::unique_ptr<shared> shared_;
};

}  // namespace fluid
