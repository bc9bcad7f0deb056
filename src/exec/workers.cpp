#include "exec/workers.h"

#include "exec/threadcount.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>

// Browsers run a build without thread support unless it was made for
// shared memory; there every pool is the calling thread alone. MinGW-w64's
// GCC with Win32 threads has no std::thread, std::mutex or
// std::condition_variable: there the pool uses the Windows API's own.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define FLUID_WORKERS_THREADS 0
#else
#define FLUID_WORKERS_THREADS 1
#if defined(_WIN32) && defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)
#define FLUID_WORKERS_WIN32 1
#include <stdexcept>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#define FLUID_WORKERS_WIN32 0
#include <condition_variable>
#include <mutex>
#include <thread>
#if defined(__linux__)
#include <sched.h>
#endif
#endif
#endif

namespace fluid {

const bool workers::canthread = FLUID_WORKERS_THREADS != 0;

namespace {
workers::threadstart threadhook;
}  // namespace

void workers::setthreadstart(threadstart hook) { threadhook = hook; }

#if FLUID_WORKERS_THREADS

int processors() {
#if FLUID_WORKERS_WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<int>(info.dwNumberOfProcessors);
#else
#if defined(__linux__)
    // Those this process may run on (taskset, a container's share).
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return CPU_COUNT(&allowed);
#endif
    return static_cast<int>(std::thread::hardware_concurrency());
#endif
}

namespace {

// The few thread primitives the pool needs: a lock, a condition to sleep
// on, a thread that runs one function, giving up the core.
#if FLUID_WORKERS_WIN32
class poollock {
public:
    void lock() { AcquireSRWLockExclusive(&l_); }
    void unlock() { ReleaseSRWLockExclusive(&l_); }
    // Sleeps until ready() holds; the lock is held when called.
    template <class Ready>
    void wait(CONDITION_VARIABLE& c, Ready ready) {
        while (!ready()) SleepConditionVariableSRW(&c, &l_, INFINITE, 0);
    }

private:
    SRWLOCK l_ = SRWLOCK_INIT;
};
class poolcondition {
public:
    template <class Ready>
    void wait(poollock& l, Ready ready) {
        l.wait(c_, ready);
    }
    void wakeall() { WakeAllConditionVariable(&c_); }

private:
    CONDITION_VARIABLE c_ = CONDITION_VARIABLE_INIT;
};
class poolthread {
public:
    poolthread(void (*run)(void*), void* context) : run_(run), context_(context) {
        handle_ = CreateThread(nullptr, 0, &entry, this, 0, nullptr);
        if (handle_ == nullptr) throw std::runtime_error("cannot start a thread");
    }
    poolthread(const poolthread&) = delete;
    poolthread& operator=(const poolthread&) = delete;
    ~poolthread() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    void join() {
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
    }

private:
    static DWORD WINAPI entry(LPVOID self) {
        auto* t = static_cast<poolthread*>(self);
        t->run_(t->context_);
        return 0;
    }
    void (*run_)(void*);
    void* context_;
    HANDLE handle_ = nullptr;
};
inline void yieldcore() { SwitchToThread(); }
#else
class poollock {
public:
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    std::mutex& native() { return m_; }

private:
    std::mutex m_;
};
class poolcondition {
public:
    template <class Ready>
    void wait(poollock& l, Ready ready) {
        std::unique_lock<std::mutex> held(l.native(), std::adopt_lock);
        c_.wait(held, ready);
        held.release();
    }
    void wakeall() { c_.notify_all(); }

private:
    std::condition_variable c_;
};
class poolthread {
public:
    poolthread(void (*run)(void*), void* context) : t_(run, context) {}
    void join() { t_.join(); }

private:
    std::thread t_;
};
inline void yieldcore() { std::this_thread::yield(); }
#endif

// Holds a lock while in scope.
class holding {
public:
    explicit holding(poollock& l) : l_(l) { l_.lock(); }
    ~holding() { l_.unlock(); }
    holding(const holding&) = delete;
    holding& operator=(const holding&) = delete;

private:
    poollock& l_;
};

// A hint to the processor that this is a wait loop.
inline void pause() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ volatile("yield");
#endif
}

// Waits this many rounds of pause (some tens of microseconds) before a
// worker sleeps: the regions of one step follow each other within
// microseconds, while between frames the window draws and the workers
// should leave the cores to it.
constexpr int spinrounds = 4000;

}  // namespace

// How a region is handed out. The caller publishes it (open, then a new
// epoch) and takes jobs itself; a worker that sees the new epoch marks
// itself inside, on its own seat, and only then looks whether the region is
// still open. The caller closes the region when every job is done and waits
// until no worker's seat is marked before it returns, so a late worker never
// reads a region that the next call is writing. The marks and the close are
// sequentially consistent: a worker's mark and the close are ordered one
// way or the other, and either the caller waits for the worker or the
// worker sees the region closed.
//
// Every thread checks in and out on a cache line of its own, which only it
// writes: the jobs it has finished (all regions summed, so nothing is reset
// between regions) and whether it is inside. The caller reads the seats;
// no line is written by more than one thread. Counters shared by all, where
// fourteen threads each took the line in turn three times a region, made
// the end of a region wait for each hand-over in a row.
struct workers::shared {
    region current;
    std::atomic<std::uint64_t> epoch{0};
    std::atomic<bool> open{false};
    // The jobs are dealt in blocks, one a thread, the same every region:
    // thread t (the caller is 0) takes the jobs of block t first, then
    // helps with the others'. The phases cut their work the same way every
    // time, so a thread mostly meets the particles it had in the phase
    // before and in the step before, still in its own cache: between the
    // cores of some machines a cache line takes a quarter of a microsecond.
    struct alignas(64) block {
        std::atomic<std::int32_t> next{0};  // the block's next job
    };
    std::unique_ptr<block[]> blocks;
    // Thread t's seat (the caller's is 0): the jobs it has finished (or
    // skipped) in every region so far, and whether it is inside one.
    struct alignas(64) seat {
        std::atomic<std::uint64_t> finished{0};
        std::atomic<bool> inside{false};
    };
    std::unique_ptr<seat[]> seats;
    // The jobs of every region so far: when the seats' finished add up to
    // this, the current region's jobs are all done. The caller's alone.
    std::uint64_t jobs = 0;
    int threadcount = 1;
    std::atomic<int> joined{1};  // ids handed to the workers so far
    std::atomic<bool> failed{false};
    std::atomic<bool> stopping{false};
    std::atomic<std::int32_t> sleepers{0};

    poollock lock;  // guards `error` and the sleeping
    poolcondition wake;
    std::exception_ptr error;
    // What each thread enters with (workers::threadstart).
    threadstart start;
    std::uint64_t startstate = 0;
    // Made once, never moved (each holds its own address while it runs).
    std::vector<std::unique_ptr<poolthread>> threads;

    // Where block b of a region of n jobs starts.
    std::int32_t blockstart(std::int32_t n, int b) const {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(n) * b / threadcount);
    }

    // Runs jobs of the current region until none are left, thread self's
    // block first. A block already taken is told by a plain load, which
    // leaves its cache line shared, where an increment would take it from
    // the thread at work on it; and the jobs done are counted once a
    // thread is out of jobs, not one by one: every thread looks at every
    // block once a region, and on fourteen threads an increment of one
    // line each job and each look made an empty region cost 10 to 24
    // microseconds. The count goes on the thread's own seat.
    void takejobs(const region& r, int self) {
        std::int32_t finished = 0;
        for (int turn = 0; turn < threadcount; ++turn) {
            const int b = (self + turn) % threadcount;
            const std::int32_t end = blockstart(r.n, b + 1);
            std::atomic<std::int32_t>& next = blocks[b].next;
            while (next.load(std::memory_order_relaxed) < end) {
                const std::int32_t k = next.fetch_add(1);
                if (k >= end) break;
                if (!failed.load(std::memory_order_relaxed)) {
                    try {
                        r.job(r.jobcontext, k);
                    } catch (...) {
                        fail(std::current_exception());
                    }
                }
                ++finished;
            }
        }
        if (finished != 0) {
            std::atomic<std::uint64_t>& mine = seats[self].finished;
            mine.store(mine.load(std::memory_order_relaxed) + static_cast<std::uint64_t>(finished),
                       std::memory_order_release);
        }
    }

    // Whether every job handed out so far is done.
    bool alldone() const {
        std::uint64_t sum = 0;
        for (int t = 0; t < threadcount; ++t) sum += seats[t].finished.load(std::memory_order_acquire);
        return sum == jobs;
    }

    // Whether some worker is inside a region.
    bool anyinside() const {
        for (int t = 1; t < threadcount; ++t)
            if (seats[t].inside.load()) return true;
        return false;
    }

    void fail(std::exception_ptr e) {
        const holding hold(lock);
        if (!error) error = e;
        failed.store(true);
    }

    void work() {
        if (start.enter != nullptr) start.enter(startstate);
        const int self = joined.fetch_add(1);
        std::uint64_t seen = 0;
        for (;;) {
            std::uint64_t now = epoch.load();
            for (int spin = 0; now == seen && !stopping.load(std::memory_order_relaxed); ++spin) {
                if (spin < spinrounds) {
                    pause();
                } else {
                    const holding hold(lock);
                    sleepers.fetch_add(1);
                    wake.wait(lock, [&] { return epoch.load() != seen || stopping.load(); });
                    sleepers.fetch_sub(1);
                }
                now = epoch.load();
            }
            if (stopping.load()) return;
            seen = now;
            // An exchange for the same reason as the caller's close (runregion).
            seats[self].inside.exchange(true);
            if (open.load() && epoch.load() == seen) {
                const region r = current;
                takejobs(r, self);
            }
            seats[self].inside.store(false, std::memory_order_release);
        }
    }
};

workers::workers(int threads) : parallelfor(threads < 1 ? 1 : threads > most ? most : threads) {
    if (count() == 1) return;
    shared_ = std::make_unique<shared>();
    shared_->start = threadhook;
    if (threadhook.capture != nullptr) shared_->startstate = threadhook.capture();
    shared_->threadcount = count();
    shared_->blocks = std::make_unique<shared::block[]>(static_cast<std::size_t>(count()));
    shared_->seats = std::make_unique<shared::seat[]>(static_cast<std::size_t>(count()));
    shared_->threads.reserve(static_cast<std::size_t>(count() - 1));
    try {
        for (int t = 1; t < count(); ++t)
            shared_->threads.push_back(std::make_unique<poolthread>(
                [](void* s) { static_cast<shared*>(s)->work(); }, shared_.get()));
    } catch (...) {
        // Threads the system would not start: the pool stops those it has.
        shared_->stopping.store(true);
        { const holding hold(shared_->lock); }
        shared_->wake.wakeall();
        for (auto& t : shared_->threads) t->join();
        throw;
    }
}

workers::~workers() {
    if (!shared_) return;
    shared_->stopping.store(true);
    { const holding hold(shared_->lock); }
    shared_->wake.wakeall();
    for (auto& t : shared_->threads) t->join();
}

void workers::runregion(const region& r) {
    shared& s = *shared_;
    s.current = r;
    for (int b = 0; b < s.threadcount; ++b) s.blocks[b].next.store(s.blockstart(r.n, b));
    s.jobs += static_cast<std::uint64_t>(r.n);
    s.failed.store(false);
    s.open.store(true);
    s.epoch.fetch_add(1);
    if (s.sleepers.load() > 0) {
        // Taking the lock orders this with a worker between its look at the
        // epoch and its sleep.
        { const holding hold(s.lock); }
        s.wake.wakeall();
    }

    try {
        r.first(r.firstcontext);
    } catch (...) {
        s.fail(std::current_exception());
    }
    s.takejobs(r, 0);
    for (int spin = 0; !s.alldone(); ++spin) {
        if (spin < spinrounds)
            pause();
        else
            yieldcore();
    }
    // An exchange, not a store: with the loads of the seats' marks after
    // it, this pairs with a worker's mark and its look at `open` (a store,
    // then a load), and some emulators (qemu-user on x86-64) let a plain
    // store pass a later load there.
    s.open.exchange(false);
    for (int spin = 0; s.anyinside(); ++spin) {
        if (spin < spinrounds)
            pause();
        else
            yieldcore();
    }
    if (s.failed.load()) {
        std::exception_ptr e;
        {
            const holding hold(s.lock);
            e = s.error;
            s.error = nullptr;
        }
        std::rethrow_exception(e);
    }
}

#else

int processors() { return 1; }

struct workers::shared {};

workers::workers(int) : parallelfor(1) {}
workers::~workers() = default;
void workers::runregion(const region&) {}

#endif

}  // namespace fluid
