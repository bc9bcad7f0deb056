// Shared fixtures: a fresh simulation state, scripted input, captured output.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "script/scriptedinput.h"
#include "sim/records.h"
#include "sim/step.h"

namespace fluid::testing {

class capturedconsole final : public platform::console {
public:
    void printline(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// Every test starts from the runner's start state: no particles, all cells
// built and empty, counters zero.
class world : public ::testing::Test {
protected:
    void SetUp() override { resetworld(); }
    void TearDown() override { resetworld(); }

    point& add(float x, float y) { return addparticle(x, y); }
    void runstep() { step(in, out); }
    // Binning and search only, as the report sees them.
    void bintosearch() {
        integrate(in);
        searchneighbors();
    }

    script::scriptedinput in;
    capturedconsole out;
};

}  // namespace fluid::testing
