// The panel's controls: the export button starts an export of the frames
// into exportfolder and stops it, writing what a played script's
// `export vtk` and `export off` write, and the recording gets those lines.
// The session the window keeps, from its last restart or change of scene,
// replays what the window did since, with the box it had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/panelstate.h"
#include "platform/clock.h"
#include "platform/recordfile.h"
#include "script/player.h"
#include "script/reader.h"
#include "script/scenes.h"
#include "script/writer.h"
#include "script/scriptedinput.h"
#include "sim/scene.h"

namespace fluid::app {
namespace {

class stillclock final : public platform::clock {
public:
    std::uint32_t now() override { return 0; }
    void sleep(std::uint32_t) override {}
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(panelstate, the_export_button_writes_what_its_recorded_lines_write) {
    char dir[] = "/tmp/fluid2d-panelstate-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(dir), 0);

    std::string why;
    auto file = platform::recordfile::create("session.rp", why);
    ASSERT_TRUE(file) << why;
    script::scriptedinput keys;
    stillclock clock;
    world w;
    stepcontext ctx;
    random rng;
    {
        script::recordinput recorded(keys, clock, file.get());
        panelcontrols controls;
        block(w, 300, 500, 10, 10, 6);
        struct nothing final : console {
            void printline(const std::string&) override {}
        } out;
        // Five frames: the button before the second and before the fifth.
        for (int frame = 1; frame <= 5; ++frame) {
            panelrequests asked;
            asked.exporting = frame == 2 || frame == 5;
            const bool works = controls.apply(keys, asked, w, rng, &recorded);
            EXPECT_EQ(controls.exporting(), frame >= 2 && frame < 5) << frame;
            script::runframe(works, w, ctx, recorded, out, rng);
            recorded.endframe();
        }
        recorded.finish();
    }
    file.reset();
    // Frames 2, 3 and 4 were exported.
    const std::string pvd = slurp(std::string(exportfolder) + "/frames.pvd");
    EXPECT_NE(pvd.find("timestep=\"2\""), std::string::npos) << pvd;
    EXPECT_NE(pvd.find("timestep=\"4\""), std::string::npos) << pvd;
    EXPECT_EQ(pvd.find("timestep=\"5\""), std::string::npos) << pvd;
    const std::string live = slurp(std::string(exportfolder) + "/frame_000003.vtk");
    EXPECT_FALSE(live.empty());

    // The recording, played, exports the same frames to the same bytes.
    const std::string recording = slurp("session.rp");
    EXPECT_NE(recording.find(std::string("export vtk ") + exportfolder + "\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find("export off\n"), std::string::npos) << recording;
    const std::string played = std::string(exportfolder) + "/frame_000003.vtk";
    std::remove(played.c_str());
    // The recording starts with the window's first particle; this session's
    // block stands in its place: play the recording's lines after it.
    std::string text = "block 300 500 10 10 6\n";
    std::istringstream lines(recording);
    for (std::string line; std::getline(lines, line);)
        if (line != "recording 1" && line != "start") text += line + "\n";
    std::vector<script::command> script;
    script::scripterror err;
    ASSERT_TRUE(script::readscript(text, script, err)) << err.message << "\n" << text;
    world again;
    stepcontext ctx2;
    struct nothing final : console {
        void printline(const std::string&) override {}
    } out;
    ASSERT_TRUE(script::run(again, ctx2, script, stdout, out));
    EXPECT_EQ(slurp(played), live);

    ASSERT_EQ(chdir(here), 0);
    const std::string clean = std::string("rm -rf ") + dir;
    EXPECT_EQ(std::system(clean.c_str()), 0);
}

// A user who changes things at any query: the pointer jumps, A and the
// buttons go up and down, the space bar asks for a report now and then.
class restlessuser final : public input {
public:
    explicit restlessuser(unsigned seed) : gen_(seed) {}
    int keyhit(int key) override { return key == key_space && chance(9) ? 1 : 0; }
    int keydown(int key) override {
        if (key == key_a && chance(7)) a_ = !a_;
        return key == key_a ? a_ : 0;
    }
    int buttondown(int button) override {
        if (chance(11)) b_[button & 3] = !b_[button & 3];
        return b_[button & 3];
    }
    int pointerx() override {
        if (chance(30)) x_ = std::uniform_int_distribution<int>(-50, 1070)(gen_);
        return x_;
    }
    int pointery() override {
        if (chance(30)) y_ = std::uniform_int_distribution<int>(-50, 800)(gen_);
        return y_;
    }

private:
    bool chance(int in) { return std::uniform_int_distribution<int>(0, in - 1)(gen_) == 0; }
    std::mt19937 gen_;
    int a_ = 0, b_[4] = {0, 0, 0, 0};
    int x_ = 300, y_ = 300;
};

// The panel's keys: presses given by the test.
class keyboard final : public input {
public:
    int keyhit(int key) override {
        const int n = hits[key];
        hits[key] = 0;
        return n;
    }
    int keydown(int) override { return 0; }
    int buttondown(int) override { return 0; }
    int pointerx() override { return 0; }
    int pointery() override { return 0; }
    std::map<int, int> hits;
};

class linesconsole final : public console {
public:
    void printline(const std::string& text) override { lines.push_back(text); }
    int failure() const override { return 0; }
    std::vector<std::string> lines;
};

// Every particle's dump line: the state to the bit.
std::string state(const world& w) {
    std::string text;
    char line[script::dumplinesize];
    for (std::int32_t i = 0; i <= w.lastpoint; ++i) text.append(line, script::dumpline(w.allpoints[i], false, line));
    return text;
}

// Sessions of restarts and scenes chosen (the menu, [ and ]), with the
// parameters moved, obstacles and sources made and taken away, pauses and
// steps, and the input held across them: at any frame, the kept script,
// read and played, gives the frames since the last restart or change of
// scene to the bit, and the same report lines.
TEST(panelstate, the_kept_session_replays_from_the_last_restart_or_scene) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        restlessuser user(seed);
        keyboard keys;
        stillclock clock;
        script::recordinput recorded(user, clock, nullptr);
        panelcontrols controls;
        world w;
        stepcontext ctx;
        random rng;
        startscene(w, rng);
        linesconsole out;
        std::mt19937 gen(seed + 50);
        const auto chance = [&gen](int in) { return std::uniform_int_distribution<int>(0, in - 1)(gen) == 0; };
        const auto any = [&gen](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); };
        std::vector<std::string> live;  // the state after each frame
        std::vector<std::size_t> reports;  // the report lines before each frame
        std::size_t from = 0;  // the frame the kept script starts at
        int restarts = 0, scenes = 0, checked = 0;
        for (int frame = 0; frame < 240; ++frame) {
            panelrequests asked;
            bool cut = false;
            if (chance(40)) {
                asked.pickscene = std::uniform_int_distribution<int>(0, static_cast<int>(script::builtinscenecount) - 1)(gen);
                cut = true;
            } else if (chance(40)) {
                keys.hits[chance(2) ? key_leftbracket : key_rightbracket] += chance(3) ? 2 : 1;
                cut = true;
            }
            const std::size_t before = controls.scene();
            controls.choosescene(keys, asked, w, rng, &recorded);
            if (cut) ++scenes;
            cut = cut && (controls.scene() != before || asked.pickscene >= 0);
            // The tools' lines: shapes and sources made and taken away.
            script::command c;
            if (chance(6)) {
                const int kind = std::uniform_int_distribution<int>(0, 4)(gen);
                c.what = kind == 0 ? script::op::wall : kind == 1 ? script::op::disc : kind == 2 ? script::op::emit
                         : kind == 3 ? script::op::erase : script::op::stopemit;
                c.x = any(0, 1024);
                c.y = any(0, 768);
                c.x1 = c.what == script::op::emit ? any(-8, 8) : any(0, 1024);
                c.y1 = c.what == script::op::emit ? any(-8, 8) : any(0, 768);
                c.size = any(1, 30);
                c.n = std::uniform_int_distribution<int>(1, 4)(gen);
                if (c.what == script::op::wall || c.what == script::op::disc || c.what == script::op::erase)
                    script::applyobstacle(c, w);
                else
                    script::applyemitter(c, w);
                recorded.line(c);
            }
            panelchange change;
            if (chance(8)) {
                change.slider = std::uniform_int_distribution<int>(0, static_cast<int>(parametercount) - 1)(gen);
                const parameterdef& d = parametertable[change.slider];
                change.value = any(d.low, d.high);
                change.reset = chance(5);
            }
            applychange(w, change, &recorded);
            asked.restart = chance(30);
            asked.pause = chance(15);
            asked.step = chance(3);
            if (asked.restart) ++restarts;
            if (cut || asked.restart) {
                from = live.size();
                reports.resize(live.size());
            }
            reports.push_back(out.lines.size());
            const bool works = controls.apply(keys, asked, w, rng, &recorded);
            script::runframe(works, w, ctx, recorded, out, rng);
            recorded.endframe();
            live.push_back(state(w));

            if (frame % 23 != 22) continue;
            ++checked;
            const std::string text = recorded.kept();
            std::vector<script::command> script;
            script::scripterror err;
            ASSERT_TRUE(script::readscript(text, script, err)) << "line " << err.line << ": " << err.message << "\n" << text;
            world again;
            stepcontext againctx;
            linesconsole againout;
            script::player play(again, againctx, script, stdout, againout);
            std::size_t f = from;
            while (play.next() == script::player::result::frame) {
                ASSERT_LT(f, live.size()) << "seed " << seed << ": more frames than the window ran\n" << text;
                ASSERT_EQ(state(again), live[f]) << "seed " << seed << ": frame " << f << " (kept from " << from << ")\n" << text;
                ++f;
            }
            EXPECT_EQ(f, live.size()) << "seed " << seed << "\n" << text;
            const std::vector<std::string> since(out.lines.begin() + static_cast<std::ptrdiff_t>(reports[from]), out.lines.end());
            EXPECT_EQ(againout.lines, since) << "seed " << seed;
        }
        EXPECT_GT(restarts, 2);
        EXPECT_GT(scenes, 2);
        EXPECT_EQ(checked, 10);
    }
}

// The kept script after a restart begins with the box the restart kept:
// the parameters that differ, the shapes and the sources, exact, then the
// start; after a change of scene, with the scene's lines.
TEST(panelstate, the_kept_session_begins_with_the_box_it_starts_from) {
    keyboard keys;
    script::scriptedinput user;
    stillclock clock;
    script::recordinput recorded(user, clock, nullptr);
    panelcontrols controls;
    world w;
    random rng;
    startscene(w, rng);
    w.params.sigma = 0.1f;  // 0x1.99999ap-4
    ASSERT_EQ(w.obstacles.addwall(10, 20, 30.5f, 40, 3), obstaclestatus::ok);
    ASSERT_EQ(w.obstacles.adddisc(100, 200, 0.5f), obstaclestatus::ok);
    ASSERT_EQ(w.emitters.add(512, 0, -1.25f, 20, 7), emitterstatus::ok);
    user.adown = 1;
    user.px = 17;
    user.py = 33;
    panelrequests asked;
    stepcontext ctx;
    linesconsole out;
    // A frame that pours, one that pauses, then one that restarts: the
    // pause and the held input come before the box.
    for (int frame = 0; frame < 2; ++frame) {
        asked.pause = frame == 1;
        script::runframe(controls.apply(keys, asked, w, rng, &recorded), w, ctx, recorded, out, rng);
        recorded.endframe();
    }
    asked.pause = false;
    asked.restart = true;
    script::runframe(controls.apply(keys, asked, w, rng, &recorded), w, ctx, recorded, out, rng);
    recorded.endframe();
    EXPECT_EQ(recorded.kept(),
              "recording 1\npause\nhold a\npointer 17 33\n"
              "set viscosity 0x1.99999ap-4 0x0p+0\n"
              "wall 0x1.4p+3 0x1.4p+4 0x1.e8p+4 0x1.4p+5 0x1.8p+1\n"
              "disc 0x1.9p+6 0x1.9p+7 0x1p-1\n"
              "emit 0x1p+9 0x0p+0 -0x1.4p+0 0x1.4p+4 7\n"
              "start\nframes 1\n");
    asked.restart = false;
    keys.hits[key_leftbracket] = 1;
    const std::size_t was = controls.scene();
    controls.choosescene(keys, asked, w, rng, &recorded);
    recorded.endframe();
    const std::size_t now = (was + script::builtinscenecount - 1) % script::builtinscenecount;
    EXPECT_EQ(controls.scene(), now);
    std::vector<script::command> lines;
    std::string why;
    ASSERT_TRUE(script::scenecommands(script::builtinscenes[now], lines, why)) << why;
    std::string expected = "recording 1\npause\nhold a\npointer 17 33\n";
    for (const script::command& c : lines) expected += script::writeline(c) + "\n";
    EXPECT_EQ(recorded.kept(), expected + "frames 1\n");
}

}  // namespace
}  // namespace fluid::app
