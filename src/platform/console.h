// The consoles the programs print to: a C stream's, standard output's, and
// one that drops every line (the interface: sim/console.h).
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "sim/console.h"

namespace fluid::platform {

// A console on a C stream; flushing each line keeps it in order with other
// output to the same stream, and finds a failed write at the line that met it.
class fileconsole : public console {
public:
    explicit fileconsole(std::FILE* to) : to_(to) {}
    void printline(const std::string& text) override {
        errno = 0;
        std::fwrite(text.data(), 1, text.size(), to_);
        std::fputs("\r\n", to_);
        std::fflush(to_);
        if (error_ == 0 && std::ferror(to_) != 0) error_ = errno != 0 ? errno : EIO;
    }
    int failure() const override { return error_; }

private:
    std::FILE* to_;
    int error_ = 0;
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

// Flushes standard output, as a program does before it ends: returns 0, or
// the errno value of a write that failed then or before (a full disk, a
// closed pipe), which the program reports rather than ending as if all its
// output had gone out.
inline int flushstdout() {
    errno = 0;
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
    return errno != 0 ? errno : EIO;
}

// The end of a program that returns `status`: standard output flushed, and a
// run that had gone well (status 0) but could not deliver all its output
// says so on standard error ("PROGRAM: cannot write standard output:
// REASON") and ends with `failed` instead.
inline int endoutput(const char* program, int status, int failed) {
    const int error = flushstdout();
    if (error == 0 || status != 0) return status;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", program, std::strerror(error));
    return failed;
}

}  // namespace fluid::platform
