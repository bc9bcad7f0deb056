// The recorder: a session whose input changes at any query, the pointer
// within a step included, with pauses, steps and restarts, recorded and
// replayed, gives the same particles to the bit and the same report lines.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/clock.h"
#include "runner.h"
#include "script/frame.h"
#include "script/player.h"
#include "script/reader.h"
#include "script/recorder.h"
#include "sim/random.h"
#include "sim/scene.h"
#include "sim/step.h"
#include "sim/world.h"
#include "support.h"

namespace fluid::testing {
namespace {

using recorder = replay;

// A user who changes things at any query: the pointer jumps between any two
// readings, keys and buttons go up and down, the space bar is pressed now
// and then; Escape comes when asked for.
class restlessuser final : public input {
public:
    explicit restlessuser(unsigned seed) : gen_(seed) {}
    int keyhit(int key) override {
        if (key == key_escape) return quit ? 1 : 0;
        if (key == key_space) return chance(8) ? 1 + chance(4) : 0;
        return 0;
    }
    int keydown(int key) override {
        if (key == key_a && chance(6)) a_ = !a_;
        return key == key_a ? a_ : 0;
    }
    int buttondown(int button) override {
        if (chance(10)) b_[button & 3] = !b_[button & 3];
        return b_[button & 3];
    }
    int pointerx() override {
        wander();
        return x_;
    }
    int pointery() override {
        wander();
        return y_;
    }
    bool quit = false;

private:
    bool chance(int in) { return std::uniform_int_distribution<int>(0, in - 1)(gen_) == 0; }
    void wander() {
        if (chance(40)) x_ = std::uniform_int_distribution<int>(-100, 1100)(gen_);
        if (chance(40)) y_ = std::uniform_int_distribution<int>(-100, 800)(gen_);
    }
    std::mt19937 gen_;
    int a_ = 0, b_[4] = {0, 0, 0, 0};
    int x_ = 0, y_ = 0;
};

class tickingclock final : public platform::clock {
public:
    std::uint32_t now() override { return t_ += 3; }
    void sleep(std::uint32_t) override {}

private:
    std::uint32_t t_ = 0;
};

struct particle {
    std::uint32_t x, y, vx, vy, rho;
    bool operator==(const particle& o) const {
        return x == o.x && y == o.y && vx == o.vx && vy == o.vy && rho == o.rho;
    }
};

std::uint32_t bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

std::vector<particle> snapshot(const world& sim) {
    std::vector<particle> s;
    for (std::int32_t i = 0; i <= sim.lastpoint; ++i) {
        const point& p = sim.allpoints[i];
        s.push_back({bits(p.x), bits(p.y), bits(p.vx), bits(p.vy), bits(p.rho)});
    }
    return s;
}

TEST_F(recorder, a_recorded_session_replays_to_the_bit) {
    for (unsigned seed : {1u, 2u, 3u}) {
        const std::string path = dir + "/session" + std::to_string(seed) + ".rp";
        std::vector<std::vector<particle>> live;
        std::vector<view> liveviews;  // the window's view at each frame
        capturedconsole liveout;
        world livesim;
        stepcontext livectx;
        {
            std::string why;
            auto file = platform::recordfile::create(path, why);
            ASSERT_TRUE(file) << why;
            restlessuser user(seed);
            tickingclock clock;
            script::recordinput in(user, clock, file.get());
            random rng;
            startscene(livesim, rng);
            // The panel's controls as the window carries them out: restarts,
            // pauses and resumes, steps asked for while paused and run one
            // a frame; the views the window steps through (V), which change
            // nothing in the fluid.
            std::mt19937 controls(seed + 100);
            view shown = view::squares;
            const auto chance = [&controls](int one) { return std::uniform_int_distribution<int>(0, one - 1)(controls) == 0; };
            script::framestate state;
            for (int frame = 0; frame < 150; ++frame) {
                user.quit = frame == 149;
                if (chance(50)) {
                    script::apply(script::op::restart, state, livesim, rng);
                    in.control(script::op::restart);
                }
                if (chance(12)) in.control(state.toggle());
                if (chance(10)) {
                    shown = nextview(shown);
                    in.showview(shown);
                }
                // The panel's sliders and presets: some parameters moved
                // within their ranges, or all back to the defaults.
                if (chance(10)) {
                    parameters target = livesim.params;
                    if (!chance(4)) {
                        for (const parameterdef& d : parametertable)
                            if (chance(3))
                                target.*d.field = std::uniform_real_distribution<float>(d.low, d.high)(controls);
                    } else {
                        target = parameters();
                    }
                    if (!valid(target)) target.gravityx = target.gravityy = 0;
                    for (const script::command& c : script::setcommands(livesim.params, target)) {
                        ASSERT_TRUE(script::applyset(c, livesim.params));
                        in.setting(c);
                    }
                    ASSERT_TRUE(livesim.params == target);
                }
                if (state.paused() && chance(3)) {
                    state.step();
                    if (chance(2)) state.step();
                }
                const bool stepping = state.paused();
                const bool works = state.take();
                if (stepping && works) in.control(script::op::step);
                const bool more = script::runframe(works, livesim, livectx, in, liveout, rng);
                in.endframe();
                if (!more) break;
                live.push_back(snapshot(livesim));
                liveviews.push_back(shown);
            }
            ASSERT_TRUE(in.finish()) << file->failure;
        }
        const std::string text = slurp(path);
        EXPECT_NE(text.find(" at "), std::string::npos) << "moves within a step";
        EXPECT_NE(text.find("hold right"), std::string::npos);
        for (const char* control : {"\npause\n", "\nresume\n", "\nstep\n", "\nrestart\n", "\nview liquid\n", "\nview speed\n",
                                    "\nset viscosity ", "\nset gravity "})
            EXPECT_NE(text.find(control), std::string::npos) << control;

        std::vector<fluid::script::command> script;
        fluid::script::scripterror err;
        ASSERT_TRUE(fluid::script::readscript(text, script, err)) << "line " << err.line << ": " << err.message;
        capturedconsole replayout;
        world replaysim;
        stepcontext replayctx;
        fluid::script::player play(replaysim, replayctx, script, stdout, replayout);
        std::size_t frame = 0;
        for (fluid::script::player::result r; (r = play.next()) == fluid::script::player::result::frame; ++frame) {
            ASSERT_LT(frame, live.size());
            ASSERT_TRUE(snapshot(replaysim) == live[frame]) << "seed " << seed << ": the particles differ after frame " << frame;
            ASSERT_EQ(play.shown(), liveviews[frame]) << "seed " << seed << ": the view differs at frame " << frame;
        }
        EXPECT_EQ(frame, live.size()) << "seed " << seed;
        EXPECT_EQ(replayout.lines, liveout.lines) << "seed " << seed;
        EXPECT_GT(liveout.lines.size(), 12u);
    }
}

// A session that goes on from a played script (a link opened on the page):
// the script's text, then the user's frames recorded from the input as the
// script left it (A and the left button held, the pointer moved), replays
// to the bits of the whole and its report lines.
TEST_F(recorder, a_session_going_on_from_a_played_script_replays_to_the_bit) {
    const std::string past = "recording 1\nstart\nblock 300 600 8 6 6\npointer 420 560\nhold a\nhold left\n"
                             "frames 25\nhit space\nframes 3\n";
    std::vector<script::command> pastlines;
    script::scripterror err;
    ASSERT_TRUE(script::readscript(past, pastlines, err)) << err.message;
    for (unsigned seed : {4u, 5u}) {
        const std::string path = dir + "/goes-on" + std::to_string(seed) + ".rp";
        capturedconsole liveout;
        world playedsim;
        stepcontext ctx;
        script::player play(playedsim, ctx, pastlines, stdout, liveout);
        while (play.next() == script::player::result::frame) {
        }
        ASSERT_TRUE(play.input().settled());
        ASSERT_EQ(play.input().leftdown, 1);
        world livesim = std::move(playedsim);
        random rng = play.generator();
        std::string kept;
        {
            std::string why;
            auto file = platform::recordfile::create(path, why);
            ASSERT_TRUE(file) << why;
            restlessuser user(seed);
            tickingclock clock;
            script::recordinput in(user, clock, file.get(), past, 28, play.input(), play.paused(), play.shown());
            for (int frame = 0; frame < 120; ++frame) {
                user.quit = frame == 119;
                const bool more = script::runframe(true, livesim, ctx, in, liveout, rng);
                in.endframe();
                if (!more) break;
            }
            ASSERT_TRUE(in.finish()) << file->failure;
            kept = in.kept();
        }
        const std::string text = slurp(path);
        ASSERT_EQ(text.rfind(past, 0), 0u) << "the script first, as it was";
        EXPECT_EQ(kept, text) << "the kept session is the file's";
        std::vector<script::command> whole;
        ASSERT_TRUE(script::readscript(text, whole, err)) << "line " << err.line << ": " << err.message;
        capturedconsole replayout;
        world replaysim;
        stepcontext replayctx;
        script::player again(replaysim, replayctx, whole, stdout, replayout);
        while (again.next() == script::player::result::frame) {
        }
        EXPECT_TRUE(snapshot(replaysim) == snapshot(livesim)) << "seed " << seed;
        EXPECT_EQ(replayout.lines, liveout.lines) << "seed " << seed;
        EXPECT_GT(liveout.lines.size(), 12u);
    }
}

}  // namespace
}  // namespace fluid::testing
