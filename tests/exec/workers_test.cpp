// The pool the steps run on: every job once, on whichever thread, the
// caller's own work on the caller, failures carried back, and every worker
// computing with the caller's floating-point state; and the thread count as
// the programs read and default it.
#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "exec/workers.h"
#include "platform/system.h"

namespace fluid::testing {
namespace {

TEST(workers, every_job_runs_once) {
    struct {
        int threads;
        std::int32_t jobs;
    } cases[] = {{1, 0}, {1, 5}, {2, 0}, {2, 1}, {3, 2}, {3, 1000}, {8, 7}, {8, 100000}, {workers::most, 300}};
    for (const auto& c : cases) {
        workers pool(c.threads);
        EXPECT_EQ(pool.count(), c.threads);
        for (int round = 0; round < 3; ++round) {
            std::vector<std::atomic<int>> ran(static_cast<std::size_t>(c.jobs));
            pool.run(c.jobs, [&](std::int32_t j) { ran[static_cast<std::size_t>(j)].fetch_add(1); });
            for (std::int32_t j = 0; j < c.jobs; ++j)
                ASSERT_EQ(ran[static_cast<std::size_t>(j)].load(), 1)
                    << c.threads << " threads, " << c.jobs << " jobs, job " << j;
        }
    }
}

// Regions back to back, of every size, each job writing a plain int the
// caller reads as soon as run returns and the next region writes again: a
// region that returned before every job was done, or a job run after its
// region had returned, leaves a wrong number here (and a race for
// ThreadSanitizer).
TEST(workers, regions_back_to_back_end_with_every_job_done) {
    for (const int threads : {2, 5, 14}) {
        workers pool(threads);
        std::vector<int> wrote(64, -1);
        const std::int32_t sizes[] = {0, 1, 3, 64, 2, 13};
        for (int round = 0; round < 6000; ++round) {
            const std::int32_t n = sizes[round % 6];
            pool.run(n, [&](std::int32_t j) { wrote[static_cast<std::size_t>(j)] = round; });
            for (std::int32_t j = 0; j < n; ++j)
                ASSERT_EQ(wrote[static_cast<std::size_t>(j)], round) << threads << " threads, job " << j;
        }
    }
}

TEST(workers, counts_out_of_range_are_brought_in) {
    EXPECT_EQ(workers(0).count(), 1);
    EXPECT_EQ(workers(-3).count(), 1);
    EXPECT_EQ(workers(workers::most + 1).count(), workers::most);
}

TEST(workers, one_thread_runs_everything_in_order_on_the_caller) {
    workers pool(1);
    std::vector<int> order;
    const std::thread::id caller = std::this_thread::get_id();
    pool.run(
        4, [&] { order.push_back(-1); },
        [&](std::int32_t j) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            order.push_back(j);
        });
    EXPECT_EQ(order, (std::vector<int>{-1, 0, 1, 2, 3}));
}

TEST(workers, the_first_part_runs_on_the_caller_beside_the_jobs) {
    workers pool(3);
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id ranon;
    std::atomic<int> jobs{0};
    for (int round = 0; round < 20; ++round) {
        pool.run(
            64, [&] { ranon = std::this_thread::get_id(); }, [&](std::int32_t) { jobs.fetch_add(1); });
        EXPECT_EQ(ranon, caller);
    }
    EXPECT_EQ(jobs.load(), 20 * 64);
}

TEST(workers, a_failure_is_thrown_on_the_caller_and_the_pool_goes_on) {
    for (const int threads : {1, 2, 5}) {
        workers pool(threads);
        EXPECT_THROW(pool.run(50,
                              [](std::int32_t j) {
                                  if (j == 17) throw std::bad_alloc();
                              }),
                     std::bad_alloc)
            << threads << " threads";
        EXPECT_THROW(pool.run(
                         3, [] { throw std::runtime_error("first part"); }, [](std::int32_t) {}),
                     std::runtime_error)
            << threads << " threads";
        std::atomic<int> ran{0};
        pool.run(50, [&](std::int32_t) { ran.fetch_add(1); });
        EXPECT_EQ(ran.load(), 50) << threads << " threads, after the failures";
    }
}

TEST(workers, more_threads_than_cores_and_idle_pools) {
    // Made and dropped without a job, and busy far beyond the cores.
    for (int n = 0; n < 5; ++n) workers idle(8);
    workers pool(workers::most);
    std::atomic<std::int64_t> sum{0};
    for (int round = 0; round < 50; ++round) pool.run(200, [&](std::int32_t j) { sum.fetch_add(j); });
    EXPECT_EQ(sum.load(), 50 * (199 * 200 / 2));
}

// What decides rounding on this thread: the x87 control word where the
// program uses the x87 unit, and the rounding mode.
struct fpsnapshot {
    std::optional<std::uint16_t> x87;
    int rounding;
    bool operator==(const fpsnapshot& o) const { return x87 == o.x87 && rounding == o.rounding; }
};
fpsnapshot fpnow() { return {platform::x87controlword(), std::fegetround()}; }

TEST(workers, every_worker_computes_with_the_callers_floating_point_state) {
    // As every program sets it up, before its first pool.
    workers::setthreadstart({&platform::savefloatingpoint, &platform::loadfloatingpoint});
    platform::setupfloatingpoint();
    const fpsnapshot wanted = fpnow();
    // Threads of a pool made under another state take that one: they copy
    // the maker's, whatever it is.
    std::fesetround(FE_TOWARDZERO);
    const fpsnapshot other = fpnow();
    {
        workers pool(4);
        std::vector<fpsnapshot> seen(64);
        pool.run(64, [&](std::int32_t j) { seen[static_cast<std::size_t>(j)] = fpnow(); });
        for (const fpsnapshot& s : seen) EXPECT_TRUE(s == other);
    }
    platform::setupfloatingpoint();
    EXPECT_TRUE(fpnow() == wanted);
    workers pool(4);
    std::vector<fpsnapshot> seen(64);
    std::vector<long double> third(64);
    pool.run(64, [&](std::int32_t j) {
        seen[static_cast<std::size_t>(j)] = fpnow();
        volatile long double one = 1;
        third[static_cast<std::size_t>(j)] = one / 3;
    });
    volatile long double one = 1;
    const long double here = one / 3;
    // The x87 format's ten bytes, or the whole of another.
    constexpr std::size_t bytes = LDBL_MANT_DIG == 64 ? 10 : sizeof(long double);
    for (std::size_t j = 0; j < seen.size(); ++j) {
        EXPECT_TRUE(seen[j] == wanted) << "job " << j;
        // A worker at 53 bits would round the quotient to double.
        EXPECT_EQ(std::memcmp(&third[j], &here, bytes), 0) << "job " << j;
    }
}

// The thread start is taken on the maker once per pool and entered by each
// thread the pool starts, before its first job, with what was taken; a pool
// of one starts no thread and takes nothing.
std::atomic<int> captures{0}, entries{0}, wrongentries{0};
constexpr std::uint64_t taken = 0x0123456789abcdefu;
thread_local bool entered = false;

TEST(workers, each_thread_started_enters_what_the_maker_captured) {
    workers::setthreadstart({[] {
                                 captures.fetch_add(1);
                                 return taken;
                             },
                             [](std::uint64_t state) {
                                 entries.fetch_add(1);
                                 if (state != taken) wrongentries.fetch_add(1);
                                 entered = true;
                             }});
    for (const int threads : {1, 2, 5}) {
        captures = 0;
        entries = 0;
        {
            workers pool(threads);
            std::atomic<int> jobsentered{0};
            const std::thread::id caller = std::this_thread::get_id();
            pool.run(200, [&](std::int32_t) {
                if (std::this_thread::get_id() == caller || entered) jobsentered.fetch_add(1);
            });
            EXPECT_EQ(jobsentered.load(), 200) << threads << " threads: a job ran before its thread entered";
        }
        EXPECT_EQ(captures.load(), threads > 1 ? 1 : 0) << threads << " threads";
        EXPECT_EQ(entries.load(), threads - 1) << threads << " threads";
    }
    EXPECT_EQ(wrongentries.load(), 0);
    workers::setthreadstart({&platform::savefloatingpoint, &platform::loadfloatingpoint});
}

}  // namespace
}  // namespace fluid::testing
