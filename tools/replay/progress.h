// Progress of a long run, on one line of a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "script/player.h"

namespace fluid::replay {

// The progress line: frames done of all, particles, frames per second and
// the time left at that rate. `rate` 0 means not yet measured.
std::string progressline(std::int64_t done, std::int64_t all, std::int64_t particles, double rate);

// Shows the progress of a run on `to`, a terminal, once the run has lasted
// a second: rewritten in place a few times a second, and erased before a
// dump and at the end, so that nothing of it stays on the screen.
class progress final : public script::watcher {
public:
    using clock = std::chrono::steady_clock;

    progress(std::FILE* to, std::int64_t all);
    ~progress() override { erase(); }

    void frame(const script::runstatus& status) override;
    void beforedump() override { erase(); }
    // Clears the line, if shown.
    void erase();

private:
    void show(const std::string& text);

    std::FILE* to_;
    std::int64_t all_;
    clock::time_point start_;
    clock::time_point last_;      // when the rate was last measured
    std::int64_t lastdone_ = 0;   // frames done then
    double rate_ = 0;             // frames per second, smoothed
    std::size_t shown_ = 0;       // length of the line on the screen, 0 if none
};

}  // namespace fluid::replay
