// Neighbour search: which pairs the grid offers, in what order, and what an
// accepted pair leaves behind.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "arith/numeric.h"
#include "sim/invariants.h"
#include "support.h"
#include "pairtest.h"

namespace fluid::testing {
namespace {

using search = simulation;

std::vector<std::int32_t> recordids(const world& sim, const point& p) {
    std::vector<std::int32_t> ids;
    for (std::int32_t s = 0; s < p.neighborcnt; ++s) ids.push_back(recordof(sim, p, s).j);
    return ids;
}

TEST_F(search, single_particle_offers_nothing) {
    point& p = add(100, 100);
    bintosearch();
    EXPECT_EQ(sim.pairtests, 0u);
    EXPECT_EQ(sim.pairhits, 0u);
    EXPECT_EQ(p.rho, 0.0f);
    EXPECT_EQ(p.neighborcnt, 0);
}

// The counters run on past 2^32 (a dense scene of a few hundred thousand
// particles gets there in one step), both in the pair test and in the
// search's sums.
TEST_F(search, pair_counters_count_past_32_bits) {
    point& a = add(1, 1);
    point& b = add(11, 1);
    sim.pairtests = sim.pairhits = 0xffffffffULL;
    pairtest(sim, a, b);
    EXPECT_EQ(sim.pairtests, 0x100000000ULL);
    EXPECT_EQ(sim.pairhits, 0x100000000ULL);

    restart();
    add(1, 1);
    add(11, 1);
    add(14, 1);  // the next cell: offered, accepted
    add(40, 1);  // two cells on: never offered
    integrate(sim, ctx, in);
    sim.pairtests = 0xfffffffeULL;
    sim.pairhits = 0xffffffffULL;
    searchneighbors(sim, ctx);
    EXPECT_EQ(sim.pairtests, 0xfffffffeULL + 3);
    EXPECT_EQ(sim.pairhits, 0xffffffffULL + 3);
}

TEST_F(search, two_particles_ten_apart_in_one_cell) {
    point& a = add(1, 1);
    point& b = add(11, 1);
    bintosearch();
    EXPECT_EQ(sim.pairtests, 1u);
    EXPECT_EQ(sim.pairhits, 1u);
    for (const point* p : {&a, &b}) {
        EXPECT_NEAR(p->rho, 0.36, 1e-6);
        EXPECT_NEAR(p->rho_near, 0.216, 1e-6);
    }
    ASSERT_EQ(a.neighborcnt, 1);
    EXPECT_EQ(b.neighborcnt, 0);
    const neighbor& n = recordof(sim, a, 0);
    EXPECT_EQ(n.j, 1);
    EXPECT_NEAR(n.q, 0.6, 1e-6);
    EXPECT_NEAR(n.q2, 0.36, 1e-6);
    EXPECT_EQ(n.lng, 10.0f);
    EXPECT_EQ(n.dx, -10.0f);
    EXPECT_EQ(n.dy, 0.0f);
}

TEST_F(search, pair_test_boundaries) {
    struct {
        const char* name;
        float ax, ay, bx, by;
        unsigned tests, hits;
    } cases[] = {
        {"exactly h apart, diagonal cells", 1, 1, 16, 21, 1, 0},
        {"just inside h", 1, 1, 16, 20.99f, 1, 1},
        {"same spot", 5, 5, 5, 5, 1, 1},
        {"columns 0 and 2 are never paired", 12.4f, 5, 25.1f, 5, 0, 0},
        {"clamped into column 0, dropped on |dx|", -40, 5, 5, 5, 1, 0},
        {"|dx| exactly h passes the first test, then fails the distance", -20, 1, 5, 2, 1, 0},
        {"|dx| exactly h on one line: distance exactly h", -20, 1, 5, 1, 1, 0},
        {"|dx| just under h on one line", -19.99f, 1, 5, 1, 1, 1},
    };
    for (const auto& c : cases) {
        restart();
        add(c.ax, c.ay);
        add(c.bx, c.by);
        bintosearch();
        EXPECT_EQ(sim.pairtests, c.tests) << c.name;
        EXPECT_EQ(sim.pairhits, c.hits) << c.name;
    }
}

TEST_F(search, coincident_pair_has_zero_length) {
    point& a = add(5, 5);
    point& b = add(5, 5);
    bintosearch();
    EXPECT_EQ(a.rho, 1.0f);
    EXPECT_EQ(a.rho_near, 1.0f);
    EXPECT_EQ(b.rho, 1.0f);
    EXPECT_EQ(b.rho_near, 1.0f);
    ASSERT_EQ(a.neighborcnt, 1);
    const neighbor& n = recordof(sim, a, 0);
    EXPECT_EQ(n.q, 1.0f);
    EXPECT_EQ(n.q2, 1.0f);
    EXPECT_EQ(n.lng, 0.0f);
    EXPECT_EQ(n.dx, 0.0f);
    EXPECT_EQ(n.dy, 0.0f);
}

TEST_F(search, anti_diagonal_pair_needs_the_upper_left_cell) {
    // (13.5, 11.5) is in cell (1, 0), (11.5, 13.5) in cell (0, 1).
    add(13.5f, 11.5f);
    add(11.5f, 13.5f);
    bintosearch();
    EXPECT_EQ(sim.pairtests, 0u) << "cell (0, 0) is empty, so nothing anchors the pair";

    restart();
    point& upper = add(13.5f, 11.5f);
    point& lower = add(11.5f, 13.5f);
    add(0.5f, 0.5f);  // anchor in cell (0, 0)
    bintosearch();
    EXPECT_EQ(sim.pairtests, 3u);
    EXPECT_EQ(upper.neighborcnt, 0);
    EXPECT_EQ(recordids(sim, lower), (std::vector<std::int32_t>{0})) << "the lower-left particle holds the record";
}

TEST_F(search, diagonal_pair_is_held_by_the_upper_left) {
    point& ul = add(11.5f, 11.5f);
    point& lr = add(13.5f, 13.5f);
    bintosearch();
    EXPECT_EQ(sim.pairtests, 1u);
    EXPECT_EQ(recordids(sim, ul), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(lr.neighborcnt, 0);
}

TEST_F(search, records_come_in_search_order) {
    // L and L2 in cell (0, 1) first take their anti-diagonal pairs with R
    // while (0, 0) is the anchor, then their own pairs when (0, 1) is.
    add(5, 5);                // 0: U, cell (0, 0)
    add(15, 5);               // 1: R, cell (1, 0)
    point& l = add(5, 15);    // 2: L, cell (0, 1)
    point& l2 = add(6, 16);   // 3: L2, cell (0, 1)
    add(15, 15);              // 4: cell (1, 1)
    add(5, 26);               // 5: cell (0, 2)
    bintosearch();
    EXPECT_EQ(recordids(sim, l), (std::vector<std::int32_t>{1, 3, 4, 5}));
    EXPECT_EQ(recordids(sim, l2), (std::vector<std::int32_t>{1, 4, 5}));
    EXPECT_EQ(recordids(sim, sim.allpoints[0]), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST_F(search, records_stay_in_call_order_whatever_the_interleaving) {
    for (int i = 0; i < 7; ++i) add(static_cast<float>(i), 0);
    point& a = sim.allpoints[0];
    point& c = sim.allpoints[1];
    const int order[][2] = {{0, 2}, {1, 3}, {0, 4}, {1, 5}, {0, 6}, {1, 2}, {0, 3}};
    for (const auto& o : order) pairtest(sim, sim.allpoints[o[0]], sim.allpoints[o[1]]);
    EXPECT_EQ(recordids(sim, a), (std::vector<std::int32_t>{2, 4, 6, 3}));
    EXPECT_EQ(recordids(sim, c), (std::vector<std::int32_t>{3, 5, 2}));
}

TEST_F(search, more_than_200_records_are_all_kept) {
    // 250 particles on one spot: the first holds a record of each other one.
    const int n = 250;
    for (int i = 0; i < n; ++i) add(300, 300);
    bintosearch();
    EXPECT_EQ(sim.allpoints[0].neighborcnt, n - 1);
    EXPECT_EQ(sim.allpoints[n - 1].neighborcnt, 0);
    EXPECT_EQ(sim.pairhits, static_cast<unsigned>(n * (n - 1) / 2));
    for (std::int32_t s = 0; s < sim.allpoints[0].neighborcnt; ++s) ASSERT_EQ(recordof(sim, sim.allpoints[0], s).j, s + 1);
    EXPECT_EQ(sim.allpoints[7].rho, static_cast<float>(n - 1));
    relax(sim, ctx);
    EXPECT_EQ(checkstepped(sim), "");
}

// Brute force over all pairs: which pairs the grid must offer and which
// particle must hold the record of an accepted pair.
struct expectation {
    unsigned tests = 0, hits = 0;
    std::vector<std::vector<std::int32_t>> holds;  // sorted ids per holder
};

expectation bruteforce(const world& sim) {
    auto cellof = [](const point& p) {
        return std::pair<int, int>{clampint(static_cast<int>(std::floor(p.x / 12.5f)), 0, gridw),
                                   clampint(static_cast<int>(std::floor(p.y / 12.5f)), 0, gridh)};
    };
    auto occupied = [&](int col, int row) {
        for (std::int32_t i = 0; i <= sim.lastpoint; ++i)
            if (cellof(sim.allpoints[i]) == std::pair<int, int>{col, row}) return true;
        return false;
    };
    expectation e;
    e.holds.resize(static_cast<std::size_t>(sim.lastpoint + 1));
    for (std::int32_t a = 0; a <= sim.lastpoint; ++a) {
        for (std::int32_t b = a + 1; b <= sim.lastpoint; ++b) {
            auto [ca, ra] = cellof(sim.allpoints[a]);
            auto [cb, rb] = cellof(sim.allpoints[b]);
            if (std::abs(ca - cb) > 1 || std::abs(ra - rb) > 1) continue;
            std::int32_t holder = a, other = b;
            if (ca == cb && ra == rb) {
            } else if (ra == rb) {
                if (cb < ca) std::swap(holder, other);
            } else if (ca == cb) {
                if (rb < ra) std::swap(holder, other);
            } else if ((ca < cb) == (ra < rb)) {
                if (cb < ca) std::swap(holder, other);  // upper-left holds
            } else {
                // Upper-right with lower-left: only when the block's
                // upper-left cell is occupied, and the lower-left holds.
                if (!occupied(std::min(ca, cb), std::min(ra, rb))) continue;
                if (ra < rb) std::swap(holder, other);
            }
            ++e.tests;
            const float dx = sim.allpoints[a].x - sim.allpoints[b].x, dy = sim.allpoints[a].y - sim.allpoints[b].y;
            if (std::fabs(dx) > h || std::fabs(dy) > h || static_cast<double>(dx) * dx + static_cast<double>(dy) * dy >= h2) continue;
            ++e.hits;
            e.holds[static_cast<std::size_t>(holder)].push_back(other);
        }
    }
    return e;
}

TEST_F(search, offers_every_touching_pair_once_with_the_right_holder) {
    struct {
        const char* name;
        float x0, y0, w, hgt;
        int count;
    } scenes[] = {
        {"top-left corner", -10, -10, 80, 80, 220},
        {"bottom-right corner, beyond the grid", 960, 660, 70, 70, 220},
        {"sparse, many empty anchors", 200, 200, 150, 150, 120},
    };
    std::mt19937 gen(7);
    for (const auto& s : scenes) {
        restart();
        std::uniform_real_distribution<float> ux(s.x0, s.x0 + s.w), uy(s.y0, s.y0 + s.hgt);
        for (int i = 0; i < s.count; ++i) add(ux(gen), uy(gen));
        integrate(sim, ctx, in);
        ASSERT_EQ(checkbinned(sim), "") << s.name;
        const expectation e = bruteforce(sim);
        searchneighbors(sim, ctx);
        EXPECT_EQ(sim.pairtests, e.tests) << s.name;
        EXPECT_EQ(sim.pairhits, e.hits) << s.name;
        for (std::int32_t i = 0; i <= sim.lastpoint; ++i) {
            std::vector<std::int32_t> got = recordids(sim, sim.allpoints[i]);
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, e.holds[static_cast<std::size_t>(i)]) << s.name << ", holder " << i;
        }
        relax(sim, ctx);
        EXPECT_EQ(checkstepped(sim), "") << s.name;
    }
}

// The plain pair test called in the order the search serves the pairs
// (search/search.cpp): the anchors column by column, each column from the
// top; at each anchor, each of its particles with the later ones of its
// cell, then with those of the right, lower and lower-right cells; then
// each particle of the lower cell with those of the right one.
void searchbyhand(world& w) {
    const auto at = [&](std::int32_t col, std::int32_t row) -> const grid* {
        if (col > gridw || row > gridh) return nullptr;
        return &w.cells[static_cast<std::size_t>(cellindex(col, row))];
    };
    const auto particle = [&](const grid& g, std::int32_t m) -> point& {
        return w.allpoints[g.points[static_cast<std::size_t>(m)]];
    };
    for (std::int32_t col = 0; col <= gridw; ++col) {
        for (std::int32_t row = 0; row <= gridh; ++row) {
            const grid& own = *at(col, row);
            const grid* right = at(col + 1, row);
            const grid* lower = at(col, row + 1);
            const grid* lowerright = at(col + 1, row + 1);
            for (std::int32_t m = 0; m < own.numpoints; ++m) {
                point& a = particle(own, m);
                for (std::int32_t k = m + 1; k < own.numpoints; ++k) pairtest(w, a, particle(own, k));
                for (const grid* g : {right, lower, lowerright}) {
                    if (g == nullptr) continue;
                    for (std::int32_t k = 0; k < g->numpoints; ++k) pairtest(w, a, particle(*g, k));
                }
            }
            if (right == nullptr || lower == nullptr) continue;
            for (std::int32_t m = 0; m < lower->numpoints; ++m)
                for (std::int32_t k = 0; k < right->numpoints; ++k)
                    pairtest(w, particle(*lower, m), particle(*right, k));
        }
    }
}

// What a search leaves, to the bit: every particle's sums and its records
// in order, each as its partner and the bits of its length.
std::vector<std::uint32_t> searched(const world& w) {
    std::vector<std::uint32_t> out;
    for (std::int32_t i = 0; i <= w.lastpoint; ++i) {
        const point& p = w.allpoints[i];
        out.push_back(floatbits(p.rho));
        out.push_back(floatbits(p.rho_near));
        out.push_back(static_cast<std::uint32_t>(p.neighborcnt));
        for (std::int32_t slot = 0; slot < p.neighborcnt; ++slot) {
            const storedrecord& n = w.neighbors[recordat(p, slot)];
            out.push_back(static_cast<std::uint32_t>(n.j));
            out.push_back(floatbits(n.lng));
        }
    }
    return out;
}

// The search is the plain pair test, to the bit, in its own order: the same
// sums, records and lengths (a q by way of double or not), the same count of
// accepted pairs. Scenes with pairs at the edge of the reach (a lattice of
// 5, whose pairs along an axis stop at exactly h, and one of 24.99),
// coincident particles, distances near h within the screen's
// band, and clusters dense enough for more than 64 candidates a block.
TEST(searchoracle, the_search_gives_the_bits_of_the_plain_pair_test) {
    struct {
        const char* name;
        int count;
        float x0, y0, spread, lattice;
    } scenes[] = {
        {"random block", 1500, 300, 200, 220, 0},
        {"lattice of 5, pairs at 25", 900, 400, 300, 0, 5},
        {"lattice of 24.99, pairs just inside h", 300, 100, 100, 0, 24.99f},
        {"coincident pairs and near-h jitter", 400, 500, 400, 0.001f, 12.5f},
        {"dense cluster", 700, 600, 300, 30, 0},
    };
    for (const auto& s : scenes) {
        std::vector<std::uint32_t> got, want;
        std::uint64_t gothits = 0, wanthits = 0;
        for (const bool plain : {false, true}) {
            world w;
            stepcontext ctx;
            std::mt19937 gen(28);
            std::uniform_real_distribution<float> u(0, 1);
            for (int i = 0; i < s.count; ++i) {
                float x, y;
                if (s.lattice > 0) {
                    x = s.x0 + s.lattice * static_cast<float>(i % 30);
                    y = s.y0 + s.lattice * static_cast<float>(i / 30);
                    // The jittered scene puts every other particle on its
                    // neighbour's spot, or a hair away.
                    if (s.spread > 0 && i % 2 == 1) x -= s.lattice * (u(gen) < 0.5f ? 1 : 1 - s.spread);
                } else {
                    x = s.x0 + s.spread * u(gen);
                    y = s.y0 + s.spread * u(gen);
                }
                addparticle(w, x, y);
            }
            script::scriptedinput in;
            integrate(w, ctx, in);
            w.pairtests = w.pairhits = 0;
            if (plain)
                searchbyhand(w);
            else
                searchneighbors(w, ctx);
            (plain ? want : got) = searched(w);
            (plain ? wanthits : gothits) = w.pairhits;
        }
        EXPECT_GT(wanthits, 0u) << s.name;
        EXPECT_EQ(gothits, wanthits) << s.name;
        EXPECT_TRUE(got == want) << s.name;
    }
}

// The search has a build for processors with AVX2 and one for any x86-64;
// which runs depends on the machine. Both must give the same bits: a falling,
// splashing block of 3,000 particles, with pairs along the axes (a lattice)
// and near the edge of the reach, stepped 60 times each way.
std::vector<point> splash(bool avx2) {
    world sim;
    stepcontext ctx;
    ctx.searchwithavx2 = avx2;
    std::mt19937 gen(1214);
    std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
    for (int row = 0; row < 50; ++row)
        for (int col = 0; col < 60; ++col) {
            const bool lattice = (row + col) % 3 == 0;
            addparticle(sim, 300.0f + 6.0f * static_cast<float>(col) + (lattice ? 0.0f : jitter(gen)),
                        200.0f + 7.5f * static_cast<float>(row) + (lattice ? 0.0f : jitter(gen)));
        }
    script::scriptedinput in;
    capturedconsole out;
    for (int n = 0; n < 60; ++n) step(sim, ctx, in, out);
    std::vector<point> state;
    for (std::int32_t i = 0; i <= sim.lastpoint; ++i) state.push_back(sim.allpoints[i]);
    return state;
}

TEST_F(search, avx2_and_baseline_give_the_same_bits) {
    if (!searchavx2supported()) GTEST_SKIP() << "no AVX2 on this processor";
    const std::vector<point> wide = splash(true), narrow = splash(false);
    ASSERT_EQ(wide.size(), narrow.size());
    for (std::size_t i = 0; i < wide.size(); ++i)
        ASSERT_EQ(std::memcmp(&wide[i], &narrow[i], sizeof(point)), 0) << "particle " << i;
}

}  // namespace
}  // namespace fluid::testing
