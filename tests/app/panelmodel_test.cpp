// The panels' model: the figures' rows, the controls and the buttons as the
// window's panel and the page's show them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/panelmodel.h"
#include "script/scenes.h"

namespace {

using namespace fluid;
using namespace fluid::app;

// Figures whose every value differs, so that a row showing the wrong one
// shows.
panelfigures sample(bool paused) {
    // The four phase times 1.25, 3.5, 0.125 and 10.375 are exact in binary, so rounding them to
    // two decimals meets true ties where they look like ties.
    panelfigures f;
    f.particles = 12345;
    f.fps = 59.94;
    // The pour is kept out of the step: the other four add up to 15.25, the figure both panels
    // must show, while a sum that took in the pour would read 15.26.
    f.ms[static_cast<int>(phase::pour)] = 0.01;
    f.ms[static_cast<int>(phase::integrate)] = 1.25;
    f.ms[static_cast<int>(phase::search)] = 3.5;
    f.ms[static_cast<int>(phase::report)] = 0.125;
    f.ms[static_cast<int>(phase::relax)] = 10.375;
    f.arithmetic = "x87";
    f.searchpath = "AVX2";
    f.threads = 4;
    f.paused = paused;
    return f;
}

// The lines are compared whole, with their padding and order. A tie goes to the even digit here,
// so 0.125 shows as 0.12 and 10.375 as 10.38, and the particle count has no separators, unlike the
// page's.
TEST(panelmodel, thewindowsfigures) {
    const std::vector<std::string> lines = {
        "particles   12345",          "frames/s    59.9",
        "step         15.25 ms",      "  integrate   1.25 ms",
        "  search      3.50 ms",      "  report      0.12 ms",
        "  relax      10.38 ms",      "pour          0.01 ms",
        "arithmetic  x87, search AVX2", "threads     4",
    };
    EXPECT_EQ(windowview(sample(false)).figures, lines);
}

TEST(panelmodel, thepagesrows) {
    struct row {
        const char* id;
        const char* term;
        const char* text;
    };
    // The page rounds a tie away from zero, as its script did: 0.125 and
    // 10.375 are ties, 15.25 at two decimals is not.
    const row rows[] = {
        {"particles", "particles", "12,345 (paused)"},
        {"fps", "frames a second", "59.9"},
        {"step", "step", "15.25 ms"},
        {"phases", "phases", "pour 0.01 · integrate 1.25 · search 3.50 · report 0.13 · relax 10.38 ms"},
        {"path", "arithmetic", "x87, search AVX2"},
        {"threads", "threads", "4"},
    };
    const panelfigures f = sample(true);
    // Checked before the loop, which walks both tables with one index: a longer figurerows would
    // otherwise read past the end of rows.
    ASSERT_EQ(figurerows().size(), std::size(rows));
    std::size_t i = 0;
    for (const figurerow& r : figurerows()) {
        EXPECT_STREQ(r.id, rows[i].id);
        EXPECT_STREQ(r.term, rows[i].term);
        EXPECT_EQ(r.page(f), rows[i].text) << r.id;
        ++i;
    }
    EXPECT_EQ(figurerows().begin()->page(sample(false)), "12,345") << "running: no mark";
}

// Looks for pieces of the object instead of the whole. The raw figure keeps its full value,
// 10.375, beside the row texts that are already rounded, and the button's text is "Resume" without
// the "(P)" of the window's label.
TEST(panelmodel, thepagesupdateisonejsonobject) {
    const std::string json = pageupdate(sample(true));
    for (const char* part : {"{\"particles\":12345,", "\"threads\":4,", "\"paused\":true,", "\"relaxMs\":10.375,",
                             "\"searchPath\":\"AVX2\"", "{\"id\":\"phases\",\"term\":\"phases\",\"text\":\"pour 0.01",
                             "{\"id\":\"pause\",\"text\":\"Resume\"}"})
        EXPECT_NE(json.find(part), std::string::npos) << part << " in " << json;
    EXPECT_EQ(json.back(), '}');
    panelfigures quoting = sample(false);
    // The value is the five characters a"b\c. In the JSON the quote and the backslash each gain a
    // backslash, making seven; without that the string would end early.
    quoting.searchpath = "a\"b\\c";
    EXPECT_NE(pageupdate(quoting).find("\"searchPath\":\"a\\\"b\\\\c\""), std::string::npos);
}

// The window's list is compared as a whole, the page's by single entries, since the two word their
// controls differently and the page leaves some out.
TEST(panelmodel, thecontrols) {
    const std::vector<std::string> window = {
        "A          pour at the pointer",   "left       pull towards the pointer",
        "right      swirl around the pointer", "space      print a report",
        "P          pause / resume",        "N          one step while paused",
        "R          restart",               "V          next view",
        "[ / ]      scene before / after",  "Ctrl+S     save the session",
        "F1         hide / show this panel",
        "Escape     quit",
    };
    EXPECT_EQ(windowview(sample(false)).controls, window);
    const std::string page = pagecontrols();
    EXPECT_NE(page.find("{\"key\":\"A\",\"term\":\" held\",\"does\":\"pours particles at the pointer\"}"),
              std::string::npos)
        << page;
    // A mouse button has no key, so the entry must carry a JSON null and not an empty or quoted
    // string.
    EXPECT_NE(page.find("{\"key\":null,\"term\":\"right button\""), std::string::npos);
    EXPECT_NE(page.find("{\"key\":\"Esc\",\"term\":\"\",\"does\":\"stops the simulation\"}"), std::string::npos);
    EXPECT_EQ(page.find("F1"), std::string::npos) << "the page has no panel to hide";
    EXPECT_EQ(page.find("Ctrl+S"), std::string::npos) << "the page saves with its own button";
}

// The page's scene menu: every scene the programs carry, in their order,
// its description escaped as JSON.
TEST(panelmodel, thepagesscenes) {
    const std::string json = pagescenes();
    // With no scenes the loop below would check nothing and the test would pass emptily.
    ASSERT_GT(script::builtinscenecount, 0u);
    EXPECT_EQ(json.front(), '[');
    EXPECT_EQ(json.back(), ']');
    // Each search starts behind the previous match, so a scene that stood too early in the array
    // would not be found. The first row is looked for with the opening bracket, the others with a
    // comma.
    std::size_t at = 0;
    for (std::size_t i = 0; i < script::builtinscenecount; ++i) {
        const std::string row = std::string(i == 0 ? "[" : ",") + "{\"name\":\"" + script::builtinscenes[i].name +
                                "\",\"about\":\"";
        const std::size_t found = json.find(row, at);
        ASSERT_NE(found, std::string::npos) << script::builtinscenes[i].name << " in order: " << json;
        at = found + row.size();
    }
    // A line break inside a description has to appear as an escape, as JSON allows no raw one
    // within a string.
    EXPECT_EQ(json.find('\n'), std::string::npos);
}

// Step can be pressed only while paused, and the pause and export buttons change their labels with
// the state. Running, paused and exporting are each tried with the full row of labels.
TEST(panelmodel, thebuttons) {
    struct row {
        bool paused, exporting;
        std::vector<std::string> labels;
        std::vector<bool> enabled;
    };
    const row rows[] = {
        {false, false, {"Pause (P)", "Step (N)", "Restart (R)", "Export"}, {true, false, true, true}},
        {true, false, {"Resume (P)", "Step (N)", "Restart (R)", "Export"}, {true, true, true, true}},
        {false, true, {"Pause (P)", "Step (N)", "Restart (R)", "Stop"}, {true, false, true, true}},
    };
    for (const row& r : rows) {
        panelfigures f = sample(r.paused);
        f.exporting = r.exporting;
        const panelview v = windowview(f);
        ASSERT_EQ(v.buttons.size(), r.labels.size());
        for (std::size_t i = 0; i < v.buttons.size(); ++i) {
            EXPECT_EQ(v.buttons[i].label, r.labels[i]);
            EXPECT_EQ(v.buttons[i].enabled, r.enabled[i]) << r.labels[i];
        }
        EXPECT_EQ(v.title, r.paused ? "fluid2d: paused" : "fluid2d");
    }
    // Every button's key is a control, as the panel lists them.
    for (const buttonrow& b : buttons()) {
        bool listed = false;
        for (const control& c : controls()) listed = listed || std::string(c.key) == b.key;
        EXPECT_TRUE(listed) << b.key;
    }
}

TEST(panelmodel, pressedbuttonsask) {
    struct row {
        // One bit for each button, in the order of the labels above: 1 pause, 2 step, 4 restart, 8
        // export. So 5, which is 4 + 1, asks for a pause and a restart together.
        unsigned pressed;
        bool pause, step, restart, exporting;
    };
    const row rows[] = {
        {0, false, false, false, false}, {1, true, false, false, false}, {2, false, true, false, false},
        {4, false, false, true, false},  {5, true, false, true, false},  {7, true, true, true, false},
        {8, false, false, false, true},  {9, true, false, false, true},
    };
    for (const row& r : rows) {
        const panelrequests asked = requested(r.pressed);
        EXPECT_EQ(asked.pause, r.pause) << r.pressed;
        EXPECT_EQ(asked.step, r.step) << r.pressed;
        EXPECT_EQ(asked.restart, r.restart) << r.pressed;
        EXPECT_EQ(asked.exporting, r.exporting) << r.pressed;
    }
}

TEST(panelmodel, thepagesbuttonsask) {
    // One object is handed to all the calls: each adds its request and must leave the earlier ones
    // set, so step is still true after restart. A name that is not a page button changes nothing.
    panelrequests asked;
    requested("step", asked);
    EXPECT_TRUE(asked.step);
    EXPECT_FALSE(asked.pause || asked.restart);
    requested("restart", asked);
    requested("nosuchbutton", asked);
    // The export is the window's alone: the page has no button for it.
    requested("export", asked);
    EXPECT_TRUE(asked.step && asked.restart);
    EXPECT_FALSE(asked.pause || asked.exporting);
}

// An empty report is replaced by one placeholder line, so the panel has something under its
// heading; a report that exists passes through line for line.
TEST(panelmodel, thereport) {
    panelfigures f = sample(false);
    EXPECT_EQ(windowview(f).report, std::vector<std::string>{"  none yet"});
    f.report = {"one", "two"};
    EXPECT_EQ(windowview(f).report, f.report);
    EXPECT_EQ(windowview(f).reporthead, "Last report (space):");
}

TEST(panelmodel, numbersasthepagewritesthem) {
    struct row {
        double value;
        int digits;
        const char* text;
    };
    const row rows[] = {
        {0, 2, "0.00"},     {0.125, 2, "0.13"}, {0.375, 2, "0.38"}, {2.5, 0, "3"},
        {0.115, 2, "0.12"}, {1.005, 2, "1.00"}, {59.95, 1, "60.0"}, {12.3456, 2, "12.35"},
    };
    for (const row& r : rows) EXPECT_EQ(fixed(r.value, r.digits), r.text) << r.value;
    // 999 and 1,000 lie on either side of the first separator; 1,234,567 needs two.
    for (const auto& [n, text] : std::vector<std::pair<std::int64_t, const char*>>{
             {0, "0"}, {999, "999"}, {1000, "1,000"}, {50000, "50,000"}, {1234567, "1,234,567"}})
        EXPECT_EQ(grouped(n), text);
}

}  // namespace

namespace {

// A slider per parameter, showing its value and range; a move, a reset and
// a preset each ask for valid parameters, a move within its range and a
// gravity too long shortened in its other component.
TEST(panelmodel, thesliders) {
    panelfigures f = sample(false);
    f.params.restdensity = 12.5f;
    const panelview v = windowview(f);
    ASSERT_EQ(v.sliders.size(), parametercount);
    // Sliders are known by their position, here 4 for the rest density and below 5 for sigma and 0
    // for gravity x. Reordering the parameters means changing these numbers too.
    EXPECT_EQ(v.sliders[4].label, "rest density 2..25");
    EXPECT_EQ(v.sliders[4].value, 12.5f);
    EXPECT_EQ(v.sliders[0].label, "gravity x -0.035..0.035");
    ASSERT_EQ(v.presets.size(), presets().size());
    EXPECT_EQ(v.presets[0], "water");

    const parameters now;
    panelchange moved;
    moved.slider = 5;
    moved.value = 0.125f;
    EXPECT_EQ(changedparameters(now, moved).sigma, 0.125f);
    // Far beyond the range, so the result must be its upper end, 0.2, and not a refused change.
    moved.value = 7.0f;
    EXPECT_EQ(changedparameters(now, moved).sigma, 0.2f) << "held to its range";

    panelchange sideways;
    sideways.slider = 0;
    // The end of the slider's range. Taken as the limit on the length of gravity too, it leaves
    // nothing for y; the check allows a small remainder instead of asking for exactly zero.
    sideways.value = 0.035f;
    const parameters side = changedparameters(now, sideways);
    EXPECT_EQ(side.gravityx, 0.035f);
    EXPECT_TRUE(valid(side));
    EXPECT_LT(side.gravityy, 0.001f) << "the other component gives way";
    // With a length limit of 0.035, y may keep the root of 0.035² - 0.02², about 0.0287, hence the
    // bound of 0.028: y must shrink no further than needed.
    sideways.value = 0.02f;
    const parameters diagonal = changedparameters(now, sideways);
    EXPECT_TRUE(valid(diagonal));
    EXPECT_GT(diagonal.gravityy, 0.028f);

    panelchange reset;
    reset.slider = 5;
    reset.reset = true;
    // Differs from the defaults in sigma alone, so resetting that one slider must give back the
    // default set exactly.
    parameters viscous = now;
    viscous.sigma = 0.1f;
    EXPECT_TRUE(changedparameters(viscous, reset) == now);

    for (std::size_t i = 0; i < presets().size(); ++i) {
        panelchange clicked;
        // Presets are chosen by index, in the order in which the window lists their names.
        clicked.preset = static_cast<int>(i);
        EXPECT_TRUE(valid(changedparameters(viscous, clicked))) << presets().begin()[i].name;
    }
    EXPECT_TRUE(presets().begin()[0].values == parameters()) << "water is the default";
    EXPECT_EQ(presets().begin()[3].values.gravityy, 0.0f);
    // A change as constructed names neither a slider nor a preset. Starting from viscous matters:
    // from the defaults, a change that wrongly reset everything would go unnoticed.
    EXPECT_TRUE(changedparameters(viscous, panelchange()) == viscous) << "no change asks for none";
}

}  // namespace
