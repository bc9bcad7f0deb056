// Console output: one line of plain text at a time.
#pragma once

#include <cstdio>
#include <string>

namespace fluid::platform {

class console {
public:
    virtual ~console() = default;
    // Writes `text`, then CR LF, then flushes.
    virtual void printline(const std::string& text) = 0;
};

// The process's standard output.
class stdout_console final : public console {
public:
    void printline(const std::string& text) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputs("\r\n", stdout);
        std::fflush(stdout);
    }
};

}  // namespace fluid::platform
