// The frame's state machine (pause, steps while paused, restart) and the
// frame's work around the step: Escape, pouring while A is held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/random.h"
#include "script/commands.h"
#include "script/frame.h"
#include "sim/scene.h"
#include "support.h"

namespace {

using namespace fluid;
using script::framestate;
using script::op;

// A sequence of controls and frames, written as a script would be: "p"
// pause, "r" resume, "n" step, "f" a frame, whose working is written down.
std::string frames(const std::string& controls) {
    // A new state runs, so "fff" works three times with no control given. Letters act strictly in
    // order, and besides those listed above "t" toggles the pause. For "pnfff" the step asked for
    // is spent by the first frame and the other two find none, giving "W--".
    framestate s;
    std::string worked;
    for (const char c : controls) {
        if (c == 'p') s.pause();
        if (c == 'r') s.resume();
        if (c == 'n') s.step();
        if (c == 't') s.toggle();
        if (c == 'f') worked += s.take() ? 'W' : '-';
    }
    return worked;
}

TEST(framestate, worksasthecontrolssay) {
    struct row {
        const char* controls;
        const char* worked;
        const char* why;
    };
    // In "pnnttff" the first toggle resumes and so drops both waiting steps, and the second pauses
    // again with none left: "--". The expected string has one mark for each "f" and none for the
    // controls.
    const row rows[] = {
        {"fff", "WWW", "running frames all work"},
        {"pfff", "---", "paused frames do not"},
        {"pnfff", "W--", "a step works one paused frame"},
        {"pnnnffff", "WWW-", "steps are run one a frame, not all at once"},
        {"nnpff", "--", "steps asked while running are nothing"},
        {"pnnrff", "WW", "a resume drops the steps"},
        {"pnnrpff", "--", "and they do not come back with the next pause"},
        {"pnnpff", "--", "nor does a second pause keep them"},
        {"tftf", "-W", "P pauses and resumes"},
        {"pnnttff", "--", "P twice while steps wait drops them too"},
    };
    for (const row& r : rows) EXPECT_EQ(frames(r.controls), r.worked) << r.controls << ": " << r.why;
}

// The script checks count frames by the run: the same as one at a time.
TEST(framestate, arunofframesworksasmanyasoneatatime) {
    // The pairs put the run below, at and above the steps waiting. With 3 steps, a run of 5 works
    // 3 frames and leaves none, while a run of 2 works 2 and leaves 1.
    for (const std::int64_t steps : {0, 1, 3, 7}) {
        for (const std::int64_t run : {0, 1, 2, 5, 9}) {
            framestate many(true), one(true);
            for (std::int64_t i = 0; i < steps; ++i) {
                many.step();
                one.step();
            }
            std::int64_t worked = 0;
            for (std::int64_t i = 0; i < run; ++i) worked += one.take() ? 1 : 0;
            EXPECT_EQ(many.take(run), worked) << steps << " steps, " << run << " frames";
            // The count alone is not enough: the run must also spend the same steps, or later
            // frames would work differently from those taken singly.
            EXPECT_EQ(many.stepsasked(), one.stepsasked());
        }
    }
    framestate running;
    // While running no steps are needed, so the whole run works.
    EXPECT_EQ(running.take(5), 5);
}

// The returned op must name the change just made, since a caller may record it as it stands, as
// the recorder's test does with `in.control(state.toggle())`.
TEST(framestate, toggletellswhatitdid) {
    framestate s;
    EXPECT_EQ(s.toggle(), op::pause);
    EXPECT_TRUE(s.paused());
    EXPECT_EQ(s.toggle(), op::resume);
    EXPECT_FALSE(s.paused());
}

// The phases a frame tells, in order.
class phaselog final : public phasewatch {
public:
    // Nothing clears the log between frames, so it grows over a whole test; checks on it must
    // allow for the frames before.
    void begin(phase p) override { told.push_back(p); }
    std::vector<phase> told;
};

class frame : public fluid::testing::simulation {
protected:
    // One frame of `state`, as the window runs it.
    bool run(framestate& state) {
        // `take()` is called exactly once a frame, because on a paused state it spends a waiting
        // step. `endframe()` follows even when the frame says to stop.
        const bool more = script::runframe(state.take(), sim, ctx, in, out, rng, &log);
        in.endframe();
        return more;
    }
    // `lastpoint` is an index, not a count: an empty world has -1, which gives 0 here.
    std::int32_t particles() const { return sim.lastpoint + 1; }

    fluid::random rng;
    phaselog log;
};

TEST_F(frame, pourswhileaisheldandsteps) {
    framestate running;
    in.px = 300;
    in.py = 300;
    in.adown = 1;
    ASSERT_TRUE(run(running));
    EXPECT_EQ(particles(), pourcount);
    // Pouring comes before integrating, so new particles are already there when the same frame's
    // step begins. The log is compared whole, which works only because a single frame has run so
    // far.
    const std::vector<phase> order = {phase::pour, phase::integrate, phase::search, phase::report, phase::relax,
                                      phase::done};
    EXPECT_EQ(log.told, order);
    in.adown = 0;
    ASSERT_TRUE(run(running));
    EXPECT_EQ(particles(), pourcount) << "nothing poured with A up";
}

TEST_F(frame, aheldwhilepausedpoursnothing) {
    framestate paused(true);
    in.px = 300;
    in.py = 300;
    in.adown = 1;
    // A paused frame still returns true: only the work is left out, and the session goes on.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(run(paused));
    EXPECT_EQ(particles(), 0);
    EXPECT_TRUE(log.told.empty()) << "a paused frame runs no phase";
}

TEST_F(frame, eachsteppoursexactlyonce) {
    framestate paused(true);
    in.px = 300;
    in.py = 300;
    in.adown = 1;
    for (int steps = 1; steps <= 3; ++steps) {
        // Particles stay from one round to the next, so each round counts from its own start.
        // Round 2 begins with `pourcount` particles and ends with three times that.
        const std::int32_t before = particles();
        for (int i = 0; i < steps; ++i) paused.step();
        // The four frames beyond the steps must add nothing, which shows that a step is spent once
        // and that A held does not pour by itself.
        for (int i = 0; i < steps + 4; ++i) ASSERT_TRUE(run(paused));
        EXPECT_EQ(particles(), before + steps * pourcount) << steps << " steps";
    }
    // The log spans all three rounds: 1 + 2 + 3 worked frames, each telling `done` once.
    EXPECT_EQ(std::count(log.told.begin(), log.told.end(), phase::done), 6);
}

TEST_F(frame, escapeendswithnothingdone) {
    add(300, 300);
    const point before = sim.allpoints[0];
    in.px = 300;
    in.py = 300;
    in.adown = 1;
    for (const bool paused : {false, true}) {
        framestate state(paused);
        // Running, this asks for nothing; paused, it leaves a step waiting. Either way the frame
        // would work, so Escape alone accounts for the missing pour and step.
        state.step();
        in.hit(key_escape);
        EXPECT_FALSE(run(state)) << (paused ? "paused" : "running");
        EXPECT_EQ(particles(), 1) << "nothing poured";
        EXPECT_EQ(sim.allpoints[0].x, before.x) << "no step";
        EXPECT_TRUE(log.told.empty());
    }
    framestate paused(true);
    EXPECT_TRUE(run(paused)) << "Escape is seen once";
}

TEST_F(frame, restartgivesthestartsceneandkeepsthepause) {
    // The expected scene is built with a generator of its own, leaving `rng` for the restart to
    // use.
    fluid::random fresh;
    world start;
    startscene(start, fresh);
    // Twenty extra particles, from x = 100 to 195, make the old scene differ from the start scene,
    // so a restart that did nothing would fail the count.
    for (int i = 0; i < 20; ++i) add(static_cast<float>(100 + 5 * i), 400);
    framestate state(true);
    state.step();
    script::apply(op::restart, state, sim, rng);
    ASSERT_EQ(particles(), start.lastpoint + 1);
    EXPECT_EQ(sim.allpoints[0].x, start.allpoints[0].x);
    EXPECT_EQ(sim.allpoints[0].y, start.allpoints[0].y);
    EXPECT_TRUE(state.paused());
    EXPECT_EQ(state.stepsasked(), 1) << "a restart leaves the steps asked for";
}

TEST(frameapply, thescriptscontrols) {
    world w;
    fluid::random rng;
    framestate s;
    script::apply(op::pause, s, w, rng);
    EXPECT_TRUE(s.paused());
    // The pause has to come first, since steps asked for while running are dropped. The resume
    // below then clears both.
    script::apply(op::step, s, w, rng);
    script::apply(op::step, s, w, rng);
    EXPECT_EQ(s.stepsasked(), 2);
    script::apply(op::resume, s, w, rng);
    EXPECT_FALSE(s.paused());
    EXPECT_EQ(s.stepsasked(), 0);
}

}  // namespace
