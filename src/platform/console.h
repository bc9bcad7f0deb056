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

// A console on a C stream; flushing each line keeps it in order with other
// output to the same stream.
class fileconsole : public console {
public:
    explicit fileconsole(std::FILE* to) : to_(to) {}
    void printline(const std::string& text) override {
        std::fwrite(text.data(), 1, text.size(), to_);
        std::fputs("\r\n", to_);
        std::fflush(to_);
    }

private:
    std::FILE* to_;
};

// A console that drops every line: for the benchmarks, which step the
// simulation without showing its reports.
class nullconsole final : public console {
public:
    void printline(const std::string&) override {}
};

// The process's standard output.
class stdout_console final : public fileconsole {
public:
    stdout_console() : fileconsole(stdout) {}
};

}  // namespace fluid::platform
