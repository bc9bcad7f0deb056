// The page around the canvas, in a browser: the browser's console, the
// element that shows the last report (id "report") and the status line
// (id "status").
#pragma once

#include <string>

#include "sim/console.h"

namespace fluid::platform {

// Each line goes to the browser's console as it comes; the lines of a
// frame, a report's, replace the page's report when the frame is over.
class pageconsole final : public console {
public:
    void printline(const std::string& text) override;
    // The frame is over: the lines it printed, if any, become the page's
    // report.
    void endframe();

private:
    std::string pending_;
};

// Sets the page's status line.
void pagestatus(const std::string& text);

}  // namespace fluid::platform
