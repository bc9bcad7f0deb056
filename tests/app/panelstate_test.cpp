// The panel's controls: the export button starts an export of the frames
// into exportfolder and stops it, writing what a played script's
// `export vtk` and `export off` write, and the recording gets those lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "app/panelstate.h"
#include "platform/clock.h"
#include "platform/recordfile.h"
#include "script/player.h"
#include "script/reader.h"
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
        script::recordinput recorded(keys, clock, *file);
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

}  // namespace
}  // namespace fluid::app
