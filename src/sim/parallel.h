// The one way the simulation reaches threads: run numbered jobs and return
// when all are done, the calling thread taking part. The simulation neither
// starts threads nor knows how they are made; the program hands a step a
// parallelfor of its own (exec/workers.h is the one the programs use).
//
// The hand-off costs nothing that the work itself does not: on one thread
// the jobs run inline, in order, with no call through a pointer; on several,
// run passes the jobs and the caller's first part as plain function pointers
// and the addresses of the caller's callables, nothing allocated.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

namespace fluid {

class parallelfor {
public:
    // What run hands to the threads.
    struct region {
        std::int32_t n = 0;
        void (*job)(void*, std::int32_t) = nullptr;
        void* jobcontext = nullptr;
        void (*first)(void*) = nullptr;
        void* firstcontext = nullptr;
    };

    // How many threads run the jobs, the caller included (1 or more).
    int count() const { return count_; }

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

    parallelfor(const parallelfor&) = delete;
    parallelfor& operator=(const parallelfor&) = delete;

protected:
    explicit parallelfor(int threads) : count_(threads) {}
    ~parallelfor() = default;

    // Runs a region of more than one thread's (count() > 1) as run
    // describes it, first() on the caller before it takes jobs.
    virtual void runregion(const region& r) = 0;

private:
    int count_;
};

// The calling thread alone: what a step given no threads runs on.
class callingthread final : public parallelfor {
public:
    callingthread() : parallelfor(1) {}

private:
    void runregion(const region&) override {}  // never called: one thread runs its jobs inline
};

}  // namespace fluid
