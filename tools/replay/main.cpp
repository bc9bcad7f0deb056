// fluid-replay [SCRIPT]: runs a script on the simulation without a window.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <sstream>
#include <string>

#include "platform/console.h"
#include "tools/replay/replay.h"
#include "tools/replay/script.h"

namespace {

constexpr int exitbadscript = 2;
constexpr int exitoutofmemory = 3;

#if defined(__SANITIZE_ADDRESS__)
#define FLUID_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define FLUID_SANITIZED 1
#endif
#endif

// Linux lets a process allocate far beyond its memory and kills it later.
// Capping the address space at the memory available when the run starts
// turns a runaway script into an allocation failure, which the runner
// reports, instead of a kill. Sanitizer runtimes reserve huge address
// ranges, so they go without.
#ifndef FLUID_SANITIZED
rlim_t availablememory() {
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);) {
        unsigned long long kib = 0;
        if (std::sscanf(line.c_str(), "MemAvailable: %llu kB", &kib) == 1) return static_cast<rlim_t>(kib) * 1024;
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pagesize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pagesize <= 0) return RLIM_INFINITY;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(pagesize);
}

void capmemory() {
    const rlim_t cap = availablememory();
    rlimit lim{};
    if (cap == RLIM_INFINITY || getrlimit(RLIMIT_AS, &lim) != 0) return;
    if (lim.rlim_cur == RLIM_INFINITY || lim.rlim_cur > cap) {
        lim.rlim_cur = cap;
        setrlimit(RLIMIT_AS, &lim);
    }
}
#else
void capmemory() {}
#endif

bool readall(std::istream& in, std::string& text) {
    std::ostringstream buf;
    buf << in.rdbuf();
    text = buf.str();
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "usage: fluid-replay [SCRIPT]\n");
        return exitbadscript;
    }
    std::string text;
    std::string name = "standard input";
    if (argc == 2) {
        name = argv[1];
        std::ifstream file(argv[1], std::ios::binary);
        if (!file || !readall(file, text)) {
            std::fprintf(stderr, "fluid-replay: cannot read %s: %s\n", argv[1], std::strerror(errno));
            return exitbadscript;
        }
    } else if (!readall(std::cin, text)) {
        std::fprintf(stderr, "fluid-replay: cannot read standard input\n");
        return exitbadscript;
    }

    std::vector<fluid::replay::command> script;
    fluid::replay::scripterror err;
    if (!fluid::replay::readscript(text, script, err)) {
        std::fprintf(stderr, "fluid-replay: %s: line %d: %s\n", name.c_str(), err.line, err.message.c_str());
        return exitbadscript;
    }

    capmemory();
    static char outbuf[1 << 16];
    std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
    try {
        fluid::platform::stdout_console out;
        fluid::replay::run(script, stdout, out);
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fprintf(stderr, "fluid-replay: out of memory\n");
        return exitoutofmemory;
    }
    std::fflush(stdout);
    return 0;
}
