// Shared fixtures: a fresh simulation state, scripted input, captured output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/scriptedinput.h"
#include "sim/console.h"
#include "sim/step.h"
#include "sim/world.h"

namespace fluid::testing {

class capturedconsole final : public console {
public:
    void printline(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// Every test starts from the runner's start state: a world as made, with no
// particles, all cells built and empty, counters zero.
class simulation : public ::testing::Test {
protected:
    point& add(float x, float y) { return addparticle(sim, x, y); }
    void runstep() { step(sim, ctx, in, out); }
    // Binning and search only, as the report sees them.
    void bintosearch() {
        integrate(sim, ctx, in);
        searchneighbors(sim, ctx);
    }
    // Starts again from a world as made, stepped as before.
    void restart() { sim = world(); }

    world sim;
    stepcontext ctx;
    script::scriptedinput in;
    capturedconsole out;
};

}  // namespace fluid::testing
