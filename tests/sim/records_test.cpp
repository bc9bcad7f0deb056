// Records, the grid and its helpers.
#include <cstring>
#include <new>

#include "support.h"

namespace fluid::testing {
namespace {

using records = simulation;

TEST_F(records, cellindex_and_clampint) {
    // Cells are numbered row by row with 81 columns, so one row down adds 81 to the index.
    EXPECT_EQ(cellindex(0, 0), 0);
    EXPECT_EQ(cellindex(80, 0), 80);
    EXPECT_EQ(cellindex(0, 1), 81);
    struct {
        int v, want;
    } cases[] = {{-3, 0}, {0, 0}, {80, 80}, {95, 80}, {40, 40}, {INT32_MIN, 0}};
    for (const auto& c : cases) EXPECT_EQ(clampint(c.v, 0, 80), c.want) << c.v;
    // The lower bound is tested first.
    EXPECT_EQ(clampint(5, 10, 0), 10);
}

TEST_F(records, create_hands_out_ids_and_starts_at_rest) {
    // Create advances the counter it is passed, so two calls starting from 0 must leave nextid at
    // 2.
    const point a = point::Create(sim.nextid, 12.5f, -3.0f);
    const point b = point::Create(sim.nextid, 1, 2);
    EXPECT_EQ(a.ID, 0);
    EXPECT_EQ(b.ID, 1);
    EXPECT_EQ(sim.nextid, 2);
    EXPECT_EQ(a.x, 12.5f);
    EXPECT_EQ(a.y, -3.0f);
    // The old position starts out equal to the new one, so a fresh particle carries no movement
    // into its first step.
    EXPECT_EQ(a.ox, a.x);
    EXPECT_EQ(a.oy, a.y);
    EXPECT_EQ(a.sigma, 4.0f);
    EXPECT_EQ(a.beta, 3.0f);
    for (float f : {a.fx, a.fy, a.vx, a.vy, a.mass, a.rho, a.rho_near, a.press, a.press_near}) EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(a.neighborcnt, 0);
}

TEST_F(records, particles_keep_id_equal_to_index_across_blocks) {
    // Two full blocks and 7 particles of a third, so the appends cross a block boundary twice. The
    // pointer to the first particle is taken before them, as other tests keep references from
    // add() while adding more.
    const std::int32_t n = pointarray::blocksize * 2 + 7;
    point* first = &add(1, 1);
    for (std::int32_t i = 1; i < n; ++i) add(static_cast<float>(i), 0);
    EXPECT_EQ(sim.lastpoint, n - 1);
    EXPECT_EQ(first, &sim.allpoints[0]) << "appending must not move particles";
    for (std::int32_t i = 0; i < n; ++i) ASSERT_EQ(sim.allpoints[i].ID, i);
    EXPECT_EQ(sim.allpoints[n - 1].x, static_cast<float>(n - 1));
}

TEST_F(records, cells_know_their_column_and_row) {
    ASSERT_EQ(sim.cells.size(), 4617u);
    for (std::int32_t i = 0; i < cellcount; ++i) {
        // This undoes cellindex: the remainder by 81 is the column and the quotient the row, over
        // 81 * 57 = 4617 cells.
        ASSERT_EQ(sim.cells[static_cast<std::size_t>(i)].x, i % 81);
        ASSERT_EQ(sim.cells[static_cast<std::size_t>(i)].y, i / 81);
        ASSERT_EQ(sim.cells[static_cast<std::size_t>(i)].numpoints, 0);
    }
}

TEST_F(records, addpoint_grows_by_ten_when_three_slots_are_left) {
    grid g = grid::Create(3, 4);
    EXPECT_EQ(g.x, 3);
    EXPECT_EQ(g.y, 4);
    EXPECT_EQ(g.points.size(), 50u);
    point p;
    struct {
        // The call counts are running totals. The 48th call finds 47 of 50 slots used, so three
        // are left and the list grows to 60; the 58th finds 57 of 60 used and takes it to 70.
        int calls;
        std::size_t capacity;
    } steps[] = {{47, 50}, {48, 60}, {57, 60}, {58, 70}};
    int done = 0;
    for (const auto& s : steps) {
        for (; done < s.calls; ++done) {
            p.ID = done;
            g.addpoint(p);
        }
        EXPECT_EQ(g.points.size(), s.capacity) << "after " << s.calls << " calls";
    }
    // A cell stores particle IDs, not particles, which is why one point with a changing ID can
    // fill it.
    for (int i = 0; i < 58; ++i) ASSERT_EQ(g.points[static_cast<std::size_t>(i)], i);

    // Emptying keeps the capacity; the next step writes slot 0 again.
    g.numpoints = 0;
    p.ID = 99;
    g.addpoint(p);
    EXPECT_EQ(g.points.size(), 70u);
    EXPECT_EQ(g.points[0], 99);
    EXPECT_EQ(g.numpoints, 1);
}

TEST_F(records, refuses_more_records_than_int32_positions_reach) {
    struct {
        std::size_t records;
        bool refused;
    } cases[] = {
        {std::size_t{1} << 31, true},                 // INT32_MAX + 1
        {std::size_t{1} << 40, true},
        {~std::size_t{0}, true},
        {0, false},
        {1000, false},
    };
    for (const auto& c : cases) {
        // A new store for each case, so that a size of 0 after a refusal cannot come from an
        // earlier case.
        recordstore store;
        if (c.refused) {
            EXPECT_THROW(store.discard_and_resize(c.records), std::bad_alloc) << c.records;
            EXPECT_EQ(store.size(), 0u) << "nothing kept of a refused size";
        } else {
            EXPECT_NO_THROW(store.discard_and_resize(c.records)) << c.records;
            EXPECT_EQ(store.size(), c.records);
        }
    }
}

TEST_F(records, keeps_the_length_and_forms_q_again) {
    // q and q2 come back as the pair test formed them from the distance.
    const float lengths[] = {0.0f, 1e-30f, 0.5f, 10.0f, 12.5f, 24.999998f, 0x1.8ffffep+4f};
    for (const float r : lengths) {
        const storedrecord s = storedrecord::of(7, r);
        // q is rounded to float before it is squared, so q2 is the square of the rounded q. For r
        // = 10, q = 1 - 10 / 25 = 0.6 and q2 = 0.36. A q left in extended precision could differ
        // in the last bit.
        const float q = static_cast<float>(1 - static_cast<real>(r) / h);
        EXPECT_EQ(s.q(), q) << r;
        EXPECT_EQ(s.q2(), static_cast<float>(static_cast<real>(q) * q)) << r;
        EXPECT_EQ(s.length(), r) << r;
    }
    // Distances whose q needs the extended form are marked so (held as -r)
    // and give the same q and length.
    EXPECT_LT(storedrecord::of(7, 24.999998f).lng, 0.0f);
    EXPECT_GT(storedrecord::of(7, 10.0f).lng, 0.0f);
    // A zero length that the relaxation made 1 keeps q = 1.
    const storedrecord relaxed{7, storedrecord::relaxedzero};
    EXPECT_EQ(relaxed.length(), 1.0f);
    // An ordinary length of 1 would give q = 1 - 1 / 25 = 0.96, so relaxedzero has to be
    // distinguishable from it.
    EXPECT_EQ(relaxed.q(), 1.0f);
    EXPECT_EQ(relaxed.q2(), 1.0f);
}

}  // namespace
}  // namespace fluid::testing
