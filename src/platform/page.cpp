#include "platform/page.h"

#include <emscripten/emscripten.h>

namespace fluid::platform {

namespace {

// console.log rather than standard output: emscripten's stdout would keep
// the CR of each report line's CR LF.
EM_JS(void, logline, (const char* text), { console.log(UTF8ToString(text)); });

EM_JS(void, settext, (const char* id, const char* text), {
    const element = document.getElementById(UTF8ToString(id));
    if (element) element.textContent = UTF8ToString(text);
});

}  // namespace

void pageconsole::printline(const std::string& text) {
    logline(text.c_str());
    pending_ += text;
    pending_ += '\n';
}

void pageconsole::endframe() {
    if (pending_.empty()) return;
    settext("report", pending_.c_str());
    pending_.clear();
}

void pagestatus(const std::string& text) { settext("status", text.c_str()); }

}  // namespace fluid::platform
