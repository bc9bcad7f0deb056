// Worlds side by side: a simulation is its world and nothing else, so worlds
// stepped by turns in one process give, each of them, the bytes it gives
// alone.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "script/loader.h"
#include "script/player.h"
#include "sim/invariants.h"
#include "sim/scene.h"
#include "support.h"

namespace fluid::testing {
namespace {

// Everything a run writes, dumps and reports in their order, as
// fluid2d-replay writes them to standard output.
class capture {
public:
    capture() : file_(std::tmpfile()), out_(file_) {}
    ~capture() {
        if (file_ != nullptr) std::fclose(file_);
    }
    capture(const capture&) = delete;
    capture& operator=(const capture&) = delete;

    std::FILE* file() { return file_; }
    fluid::console& console() { return out_; }
    std::string text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string s;
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) s.append(chunk, n);
        return s;
    }

private:
    std::FILE* file_;
    platform::fileconsole out_;
};

std::string alone(const std::vector<script::command>& script) {
    capture c;
    EXPECT_NE(c.file(), nullptr);
    world w;
    stepcontext ctx;
    EXPECT_TRUE(script::run(w, ctx, script, c.file(), c.console()));
    return c.text();
}

// One script played on a world of its own.
struct run {
    std::string name;
    std::vector<script::command> script;
    world w;
    stepcontext ctx;
    capture out;
    std::unique_ptr<script::player> play;
    bool done = false;
};

// A pouring scene with the mouse at work, and a falling block: many frames
// of two scenes unlike each other and unlike the goldens.
const char* const ownscenes[][2] = {
    {"pouring and swirling",
     "start\npointer 500 300\nhold a\nframes 40\nhold right\npointer 520 320 at 3\nframes 30\nrelease a\n"
     "hold left\nhit space\nframes 20\ndump\n"},
    {"falling block",
     "block 200 100 30 20 6\nframes 50\nhit space\nframes 1\nframes 40\ndump\nhit space\nframes 1\ndump\n"},
};

TEST(world, stepped_by_turns_each_gives_the_bytes_it_gives_alone) {
    std::vector<std::unique_ptr<run>> runs;
    for (const auto& s : ownscenes) {
        auto r = std::make_unique<run>();
        r->name = s[0];
        script::scripterror err;
        ASSERT_TRUE(script::readscript(s[1], r->script, err)) << s[0] << ": " << err.message;
        runs.push_back(std::move(r));
    }
    std::vector<std::filesystem::path> goldens;
    for (const auto& e : std::filesystem::directory_iterator(FLUID_GOLDEN_DIR))
        if (e.path().extension() == ".rp") goldens.push_back(e.path());
    std::sort(goldens.begin(), goldens.end());
    ASSERT_GE(goldens.size(), 2u);
    for (const auto& g : goldens) {
        auto r = std::make_unique<run>();
        r->name = g.filename().string();
        std::string why;
        ASSERT_TRUE(script::loadscript(g.string(), r->script, why)) << why;
        runs.push_back(std::move(r));
    }

    for (auto& r : runs) {
        ASSERT_NE(r->out.file(), nullptr);
        r->play = std::make_unique<script::player>(r->w, r->ctx, r->script, r->out.file(), r->out.console());
    }
    // A frame of each in turn until every script has ended.
    for (bool any = true; any;) {
        any = false;
        for (auto& r : runs) {
            if (r->done) continue;
            const script::player::result got = r->play->next();
            ASSERT_NE(got, script::player::result::failed) << r->name;
            r->done = got != script::player::result::frame;
            any = true;
        }
    }
    for (auto& r : runs) {
        const std::string text = r->out.text();
        EXPECT_FALSE(text.empty()) << r->name;
        EXPECT_TRUE(text == alone(r->script)) << r->name << ": differs from the same script run alone";
    }
}

// A restart is a fresh start in the memory the world already has: the
// cells' slots, the particles' blocks and the record store are kept, and
// the state is a new world's to the byte, stepped on as one.
TEST(world, a_restart_is_a_fresh_start_in_the_memory_it_holds) {
    world w;
    stepcontext ctx;
    script::scriptedinput in;
    platform::nullconsole out;
    random rng;
    startscene(w, rng);
    block(w, 100, 100, 90, 70, 1);  // crowded cells grow their slots
    for (int n = 0; n < 3; ++n) step(w, ctx, in, out);
    const auto crowded = static_cast<std::size_t>(cellindex(12, 12));  // under (150, 150)
    const std::int32_t* slots = w.cells[crowded].points.data();
    const storedrecord* records = w.neighbors.data();
    const point* first = &w.allpoints[0];
    ASSERT_GT(w.cells[crowded].points.size(), grid::firstroom);

    restart(w, rng);
    EXPECT_EQ(w.cells[crowded].points.data(), slots) << "a cell's slots were made anew";
    EXPECT_EQ(w.neighbors.data(), records) << "the record store was made anew";
    EXPECT_EQ(&w.allpoints[0], first) << "the particles' block was made anew";

    world fresh;
    random freshrng;
    startscene(fresh, freshrng);
    EXPECT_EQ(statebytes(w), statebytes(fresh));
    EXPECT_EQ(w.nextid, fresh.nextid);
    stepcontext freshctx;
    for (world* v : {&w, &fresh}) block(*v, 300, 300, 20, 20, 5);
    for (int n = 0; n < 5; ++n) {
        step(w, ctx, in, out);
        step(fresh, freshctx, in, out);
        ASSERT_EQ(difference(w, fresh), "") << "after step " << n + 1;
    }
}

}  // namespace
}  // namespace fluid::testing
