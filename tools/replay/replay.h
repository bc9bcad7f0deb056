// Runs a checked replay script on the simulation, headless.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/console.h"
#include "tools/replay/script.h"

namespace fluid::replay {

// Where a run has got to.
struct runstatus {
    int line = 0;                 // script line of the command being run
    std::int64_t framesdone = 0;  // frames stepped so far
};

// Follows a run as it goes, e.g. to show its progress.
class watcher {
public:
    virtual ~watcher() = default;
    // After every frame.
    virtual void frame(const runstatus& status) = 0;
    // Before the run writes a dump.
    virtual void beforedump() = 0;
};

// Starts from the empty scene and runs `script`; dumps go to `dumpto`, the
// report to `out`. Returns when the script ends or a frame sees Escape.
// `status` is kept up to date throughout, so that whoever catches an
// exception from the run knows the line that raised it.
void run(const std::vector<command>& script, std::FILE* dumpto, platform::console& out, runstatus& status,
         watcher* watch = nullptr);
void run(const std::vector<command>& script, std::FILE* dumpto, platform::console& out);

// The frames the script steps when it runs to its end or to the frame that
// sees Escape.
std::int64_t framesof(const std::vector<command>& script);

// One line per live particle, as the `dump` command writes it: floats in
// exact hex, or with `decimal` in nine significant digits, enough to give
// back the same float.
void dump(std::FILE* to, bool decimal = false);

}  // namespace fluid::replay
