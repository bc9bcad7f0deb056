// The step on several threads: the same bits as on one, after every step,
// whatever the number of threads and however the grid is cut into tiles;
// the input read on the calling thread alone, in the order of one thread.
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "exec/workers.h"
#include "platform/console.h"
#include "script/frame.h"
#include "script/player.h"
#include "script/reader.h"
#include "sim/invariants.h"
#include "sim/random.h"
#include "sim/scene.h"
#include "support.h"
#include "pairtest.h"

namespace fluid::testing {
namespace {

std::string state(const world& w) { return statebytes(w); }

// Scenes that reach the corners of the step: a settled pool, a crowded
// clamped corner (blocks of more than 64 candidates), coincident particles
// (zero lengths, their marks and nudges), particles flung to the ends of the
// float range and beyond, the mouse at work with the pointer moving
// between readings within a frame, obstacles, and sources.
struct scene {
    const char* name;
    const char* script;
};
const scene scenes[] = {
    {"pool", "block 300 450 50 40 5\nframes 40\n"},
    {"crowded corner", "block -400 -400 40 30 2\nblock 990 690 20 20 1.5\nblock 400 300 30 30 3\nframes 25\n"},
    {"coincident", "block 500 500 10 10 0\npoint 100 100\npoint 100 100\npoint 100 100\nblock 600 200 5 5 "
                   "0.25\nframes 20\n"},
    {"flung", "point 3e38 3e38\npoint -3e38 0\npoint 1e30 -1e30\npoint 0x1p-149 0\npoint 1012.5 712.5 "
              "-3e38\nblock 0 0 30 30 12.5\nblock 980 690 12 12 4\nframes 30\n"},
    {"parameters", "set gravity 0.03 -0.015\nset stiffness 0.05\nset viscosity 0.2 0.05\nblock 300 450 50 30 5\n"
                   "block 600 200 4 4 0\nframes 15\nset gravity -0 0\nset nearstiffness 0.02\nset restdensity 2\n"
                   "set viscosity 0 0.05\nframes 15\n"},
    {"mouse", "block 200 400 60 30 5\nframes 10\npointer 400 500\nhold left\npointer 420 480 at 777\nframes 8\n"
              "hold right\npointer 300 520 at 1500\nframes 8\nrelease left\nhit space\nframes 8\nhold a\nframes "
              "6\n"},
    // Walls and discs under a falling block, the pointer pulling it through
    // a gap, one of them erased while the fluid rests on it.
    {"obstacles", "wall 150 500 450 560 6\nwall 500 560 800 480 1\ndisc 480 420 30\ndisc 300 300 8\n"
                  "block 200 250 50 30 5\nframes 15\npointer 480 600\nhold left\nframes 10\nerase 300 530\n"
                  "frames 10\n"},
    // Sources into a pool and across one another, one stopped.
    {"emitters", "block 300 450 40 20 5\nemit 100 200 6 -1 20\nemit 900 210 -6 0 15\nemit 500 100 0 4 9\n"
                 "frames 20\nstop emit 500 100\nframes 10\n"},
};

// Runs the script frame by frame on `w` in `ctx`; the state after every
// frame.
std::vector<std::string> states(world& w, stepcontext& ctx, const char* text) {
    std::vector<script::command> script;
    script::scripterror err;
    EXPECT_TRUE(script::readscript(text, script, err)) << err.message;
    platform::nullconsole out;
    std::FILE* sink = std::tmpfile();
    std::vector<std::string> got;
    {
        script::player play(w, ctx, script, sink, out);
        while (play.next() == script::player::result::frame) got.push_back(state(w));
    }
    std::fclose(sink);
    return got;
}

TEST(threads, every_tiling_and_thread_count_gives_the_bits_of_one_thread) {
    struct cut {
        int threads;
        std::int32_t width, height;
    };
    constexpr std::int32_t w0 = tiling::defaultwidth, h0 = tiling::defaultheight;
    const cut cuts[] = {{3, 1, 1},   {3, 1, 57},  {3, 81, 1}, {3, 3, 5},  {3, w0, h0},       {3, 17, 29},
                        {3, 41, 29}, {3, 81, 57}, {3, 2, 57}, {3, 7, 3},  {2, w0, h0},       {8, w0, h0},
                        {1, w0, h0},  {1, 7, 3},  {2, 0, 0},   {9, 0, 0}};
    for (const scene& s : scenes) {
        world alone;
        stepcontext single;
        const std::vector<std::string> want = states(alone, single, s.script);
        ASSERT_FALSE(want.empty()) << s.name;
        for (const cut& c : cuts) {
            workers pool(c.threads);
            world w;
            stepcontext ctx;
            ctx.pool = &pool;
            ctx.threadsfrom = 0;
            // Width 0: the cut the thread count takes, balanced every step
            // from tiling::balancefrom threads on.
            if (c.width == 0) {
                ASSERT_EQ(&ctx.tilesfor(c.threads), c.threads >= tiling::balancefrom ? &ctx.balanced : &ctx.tiles);
            } else {
                ctx.tiles.cut(c.width, c.height);
                ASSERT_EQ(&ctx.tilesfor(c.threads), &ctx.tiles) << "the cut chosen, on any number of threads";
            }
            const std::vector<std::string> got = states(w, ctx, s.script);
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t f = 0; f < got.size(); ++f)
                ASSERT_TRUE(got[f] == want[f])
                    << s.name << ", " << c.threads << " threads"
                    << ", tiles of " << c.width << " x " << c.height << " cells: differs after frame " << f + 1;
        }
    }
}

// A cut balanced for the cells: every cell owned by the one tile that holds
// it, its rim readers exactly the tiles whose rim holds it (and at most
// mostreaders), every strip's rows cut whole; where the fluid lies deep the
// tiles are short, above it tall. An empty grid takes the default cut.
TEST(threads, a_balanced_cut_covers_the_grid_and_follows_the_fluid) {
    world w;
    stepcontext ctx;
    script::scriptedinput in;
    block(w, 2, 450, 200, 50, 5);     // a pool at the bottom of the box
    block(w, -50, -50, 20, 20, 0.5);  // and a crowd clamped into the corner cell
    integrate(w, ctx, in);
    tiling empty;
    empty.balance(std::vector<grid>(w.cells.size()), 28);
    EXPECT_EQ(empty.tiles().size(), tiling().tiles().size());
    for (const int count : {1, 9, 28, 56, 400}) {
        tiling cut;
        cut.balance(w.cells, count);
        const std::vector<tile>& tiles = cut.tiles();
        ASSERT_GE(tiles.size(), 9u);
        ASSERT_LE(tiles.size(), static_cast<std::size_t>(std::max(count, 9) + 9));
        for (std::int32_t col = 0; col <= gridw; ++col) {
            for (std::int32_t row = 0; row <= gridh; ++row) {
                const std::int32_t c = cellindex(col, row);
                int owners = 0;
                std::vector<std::uint16_t> readers;
                for (std::size_t t = 0; t < tiles.size(); ++t) {
                    if (tiles[t].holds(col, row)) {
                        ++owners;
                        EXPECT_EQ(cut.ownerof(c), t);
                    }
                    if (tiling::inrelaxrim(tiles[t], col, row)) readers.push_back(static_cast<std::uint16_t>(t));
                }
                ASSERT_EQ(owners, 1) << "cell " << col << ", " << row << " of a cut for " << count;
                std::vector<std::uint16_t> listed;
                for (const std::uint16_t t : cut.rimreaders(c)) {
                    if (t == tiling::none) break;
                    listed.push_back(t);
                }
                ASSERT_LE(listed.size(), static_cast<std::size_t>(tiling::mostreaders));
                EXPECT_EQ(listed, readers) << "cell " << col << ", " << row << " of a cut for " << count;
            }
        }
        if (count != 56) continue;
        // The middle strip: short tiles in the pool (from row 36 down), a
        // tall one above it.
        std::int32_t above = 0, deepest = gridh + 1;
        for (const tile& t : tiles) {
            if (t.c0 != 4 * tiling::defaultwidth) continue;
            if (t.r0 == 0) above = t.r1 - t.r0;
            if (t.r0 >= 40) deepest = std::min(deepest, t.r1 - t.r0);
        }
        EXPECT_GT(above, 3 * deepest);
    }
}

// The balanced cut's numbering for the pool's blocks: every tile a place of
// its own, each block of the dealing starting on one of the heaviest tiles
// and holding about an even share; equal works keep the cut's order.
TEST(threads, tiles_are_numbered_heaviest_first_for_the_pools_blocks) {
    struct {
        std::vector<std::int64_t> work;
        int threads;
        std::vector<std::size_t> place;
    } cases[] = {
        {{1, 2, 3, 4}, 1, {3, 2, 1, 0}},
        {{5, 5, 5, 5}, 2, {0, 2, 1, 3}},
        // One crowded tile and light ones: its block takes no other heavy one.
        {{1, 1, 9, 1, 1, 4, 4, 1}, 2, {6, 1, 0, 7, 2, 4, 5, 3}},
        {{3, 8, 1, 7, 2, 6, 5}, 3, {3, 0, 6, 2, 1, 4, 5}},
    };
    for (const auto& c : cases) {
        const std::vector<std::size_t> place = tiling::dealheaviestfirst(c.work, c.threads);
        EXPECT_EQ(place, c.place) << c.work.size() << " tiles on " << c.threads << " threads";
    }
}

// A pool of three that runs every region's jobs on the calling thread, in
// order, and counts the regions: how many times the threads would be woken.
class countedpool final : public parallelfor {
public:
    countedpool() : parallelfor(3) {}
    int regions = 0;

private:
    void runregion(const region& r) override {
        ++regions;
        r.first(r.firstcontext);
        for (std::int32_t j = 0; j < r.n; ++j) r.job(r.jobcontext, j);
    }
};

// Below threadsfrom particles a step leaves the pool alone: its threads are
// not woken once. A scene that grows across the count steps to the bits of
// one thread all the way.
TEST(threads, a_small_scene_steps_on_the_calling_thread_alone) {
    constexpr std::int32_t from = stepcontext::fewestforthreads;
    struct size {
        std::int32_t particles, threadsfrom;
        bool woken;
    };
    const size sizes[] = {{1, from, false}, {100, from, false}, {from - 1, from, false},
                          {from, from, true},  {1, 0, true},        {from, from + 1, false}};
    script::scriptedinput in;
    platform::nullconsole out;
    for (const size& z : sizes) {
        countedpool pool;
        world w;
        stepcontext ctx;
        ctx.pool = &pool;
        ctx.threadsfrom = z.threadsfrom;
        for (std::int32_t i = 0; i < z.particles; ++i)
            addparticle(w, static_cast<float>(100 + (i % 100) * 5), static_cast<float>(100 + (i / 100) * 5));
        for (int n = 0; n < 3; ++n) step(w, ctx, in, out);
        EXPECT_EQ(pool.regions > 0, z.woken) << z.particles << " particles, threads from " << z.threadsfrom;
    }

    workers three(3);
    world alone, w;
    stepcontext single, ctx;
    ctx.pool = &three;
    for (int frame = 0; frame <= 20; ++frame) {
        // 100 particles a frame, from 1,000 below the count to 1,000 above.
        for (world* each : {&alone, &w}) {
            const std::int32_t had = each->lastpoint + 1;
            const std::int32_t rows = frame == 0 ? (from - 1000) / 100 : 1;
            block(*each, 50, 50 + 5.0 * (had / 100), 100, rows, 5);
        }
        step(alone, single, in, out);
        step(w, ctx, in, out);
        ASSERT_TRUE(state(w) == state(alone)) << "differs after frame " << frame + 1 << ", " << w.lastpoint + 1
                                              << " particles";
    }
    EXPECT_GE(w.lastpoint + 1, from + 1000);
}

// Answers the queries of scripted input, noting which thread asked what.
class watchedinput final : public input {
public:
    explicit watchedinput(script::scriptedinput& to) : to_(to), caller_(std::this_thread::get_id()) {}
    int keyhit(int key) override { return note('h', to_.keyhit(key)); }
    int keydown(int key) override { return note('d', to_.keydown(key)); }
    int buttondown(int button) override { return note('b', to_.buttondown(button)); }
    int pointerx() override { return note('x', to_.pointerx()); }
    int pointery() override { return note('y', to_.pointery()); }

    std::string asked;
    bool elsewhere = false;

private:
    int note(char what, int answer) {
        if (std::this_thread::get_id() != caller_) elsewhere = true;
        asked += what;
        asked += std::to_string(answer);
        return answer;
    }
    script::scriptedinput& to_;
    std::thread::id caller_;
};

TEST(threads, input_is_read_on_the_calling_thread_in_the_order_of_one_thread) {
    std::string asked[2], after[2];
    for (int run = 0; run < 2; ++run) {
        workers pool(run == 0 ? 1 : 3);
        world w;
        stepcontext ctx;
        ctx.pool = &pool;
        ctx.threadsfrom = 0;
        script::scriptedinput keys;
        watchedinput in(keys);
        random rng;
        capturedconsole out;
        for (int i = 0; i < 3000; ++i) addparticle(w, static_cast<float>(100 + (i % 80) * 5), static_cast<float>(200 + (i / 80) * 5));
        keys.px = 300;
        keys.py = 300;
        for (int frame = 0; frame < 6; ++frame) {
            keys.leftdown = frame % 2;
            keys.rightdown = frame >= 3;
            keys.adown = frame == 2;
            // The pointer moves at the 1,001st reading of the frame, in the
            // middle of the particles.
            keys.moveat(1001, 350 + frame, 280 - frame);
            if (frame == 4) keys.hit(key_space);
            ASSERT_TRUE(script::runframe(true, w, ctx, in, out, rng));
            keys.endframe();
        }
        EXPECT_FALSE(in.elsewhere) << "input was read on another thread";
        asked[run] = in.asked;
        after[run] = state(w);
        EXPECT_EQ(out.lines.size(), 6u) << "one report";
    }
    EXPECT_TRUE(asked[0] == asked[1]) << "the queries or their answers differ";
    EXPECT_TRUE(after[0] == after[1]) << "the pointer moved at another particle";
}

// Runs work(w, ctx, in) on an empty world stepping on one thread and on one
// stepping on three; what it returns must be the same.
template <class Work>
void sameonthreethreads(Work work, const char* what) {
    std::string want;
    for (const int threads : {1, 3}) {
        workers pool(threads);
        world w;
        stepcontext ctx;
        ctx.pool = &pool;
        ctx.threadsfrom = 0;
        script::scriptedinput in;
        const std::string got = work(w, ctx, in);
        if (threads == 1)
            want = got;
        else
            EXPECT_TRUE(got == want) << what;
    }
}

TEST(threads, records_made_one_by_one_are_relaxed_as_on_one_thread) {
    sameonthreethreads(
        [](world& w, stepcontext& ctx, script::scriptedinput& in) {
            for (int i = 0; i < 40; ++i)
                addparticle(w, static_cast<float>(300 + (i % 8) * 6), static_cast<float>(300 + (i / 8) * 6));
            integrate(w, ctx, in);
            searchneighbors(w, ctx);
            // More records by hand, after the search's: the holder's second run.
            for (int i = 0; i + 1 < 40; i += 3) pairtest(w, w.allpoints[i], w.allpoints[i + 1]);
            pairtest(w, w.allpoints[5], w.allpoints[5]);
            relax(w, ctx);
            relax(w, ctx);
            return state(w);
        },
        "records by hand");
}

// The search on threads when the cells and particles are not as integrate
// left them, against one thread:
// - a particle added after integrate and filed by hand, and one not filed
//   at all (it takes no part): cellof cannot be trusted, and the
//   relaxation takes the whole grid as one tile over the search's records;
// - sums left by hand, and a second search over the first one's sums;
// - a negative zero alone, on a lone particle, where it stays negative as
//   nothing is added;
// - a particle moved by hand.
TEST(threads, particles_changed_after_integrate_are_searched_as_on_one_thread) {
    enum change { filedbyhand, sumsbyhand, negativezero, moved };
    const char* const names[] = {"filed by hand", "sums by hand", "a negative zero", "moved by hand"};
    for (const change what : {filedbyhand, sumsbyhand, negativezero, moved}) {
        sameonthreethreads(
            [what](world& w, stepcontext& ctx, script::scriptedinput& in) {
                for (int i = 0; i < 2000; ++i)
                    addparticle(w, static_cast<float>(100 + (i % 50) * 7), static_cast<float>(200 + (i / 50) * 7));
                addparticle(w, 900.0f, 100.0f);
                integrate(w, ctx, in);
                switch (what) {
                    case filedbyhand: {
                        point& late = addparticle(w, 120.5f, 210.5f);
                        w.cells[static_cast<std::size_t>(cellindex(9, 16))].addpoint(late);
                        addparticle(w, 130.5f, 220.5f);
                        break;
                    }
                    case sumsbyhand:
                        for (int i = 0; i < 2000; i += 7) {
                            w.allpoints[i].rho = 0.375f * static_cast<float>(i % 5);
                            w.allpoints[i].rho_near = 1.5f;
                        }
                        break;
                    case negativezero:
                        w.allpoints[2000].rho = -0.0f;
                        w.allpoints[2000].rho_near = -0.0f;
                        break;
                    case moved:
                        w.allpoints[517].x += 2.5f;
                        break;
                }
                searchneighbors(w, ctx);
                std::string got = state(w);
                if (what == sumsbyhand) searchneighbors(w, ctx);
                relax(w, ctx);
                return got + state(w);
            },
            names[what]);
    }
}

// A restart (the panel's R, a script's `restart`) is the start-up state
// again on the same threads, the grid cut as before: the fluid after it
// steps on them, and steps as a fresh start on them does.
TEST(threads, a_restart_keeps_the_threads_and_the_tiling) {
    workers pool(3);
    world w;
    stepcontext ctx;
    ctx.pool = &pool;
    ctx.threadsfrom = 0;
    ctx.tiles.cut(7, 3);
    ctx.searchwithavx2 = false;
    random rng;
    script::scriptedinput in;
    platform::nullconsole out;
    startscene(w, rng);
    block(w, 300, 300, 10, 10, 5);
    for (int n = 0; n < 3; ++n) step(w, ctx, in, out);
    restart(w, rng);
    EXPECT_EQ(ctx.pool, &pool);
    EXPECT_TRUE(ctx.tiles.chosen());
    EXPECT_EQ(ctx.tiles.width(), 7);
    EXPECT_EQ(ctx.tiles.height(), 3);
    EXPECT_FALSE(ctx.searchwithavx2);
    EXPECT_EQ(w.lastpoint, 0) << "the start scene's one particle";
    block(w, 300, 300, 10, 10, 5);
    world fresh;
    stepcontext freshctx;
    random freshrng;
    startscene(fresh, freshrng);
    block(fresh, 300, 300, 10, 10, 5);
    for (int n = 0; n < 3; ++n) {
        step(w, ctx, in, out);
        step(fresh, freshctx, in, out);
        EXPECT_TRUE(state(w) == state(fresh)) << "after step " << n + 1 << " of the restarted world";
    }
}

}  // namespace
}  // namespace fluid::testing
