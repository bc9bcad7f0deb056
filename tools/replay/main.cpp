// fluid-replay [SCRIPT | -]: runs a script on the simulation without a window.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "platform/console.h"
#include "tools/replay/progress.h"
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

// Reads all of `fd` into `text`. Returns 0, or the error that stopped it:
// anything that is not a readable stream of bytes (a directory, say) fails.
int readall(int fd, std::string& text) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    static char buf[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got > 0)
            text.append(buf, static_cast<std::size_t>(got));
        else if (got == 0)
            return 0;
        else if (errno != EINTR)
            return errno;
    }
}

// The report's lines erase the progress line first, in case both go to the
// same terminal.
class besideprogress final : public fluid::platform::console {
public:
    besideprogress(fluid::platform::console& to, fluid::replay::progress& shown) : to_(to), shown_(shown) {}
    void printline(const std::string& text) override {
        shown_.erase();
        to_.printline(text);
    }

private:
    fluid::platform::console& to_;
    fluid::replay::progress& shown_;
};

constexpr const char* usage =
    "usage: fluid-replay [SCRIPT | -]\n"
    "Runs a replay script (SCRIPT, or standard input) on the simulation without a\n"
    "window and writes its reports and dumps to standard output.\n"
    "\n"
    "  --help     show this and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Commands, one a line ('#' starts a comment):\n"
    "  point X Y [FY]           a particle at (X, Y)\n"
    "  block X Y COLS ROWS GAP  COLS x ROWS particles GAP apart\n"
    "  start                    the window program's first particle\n"
    "  pointer X Y [at N]       move the pointer (at N: from the next frame's\n"
    "                           N-th pointer reading on)\n"
    "  hold K / release K       K: a, left or right\n"
    "  hit space / hit escape   one press, seen by the next frame\n"
    "  frames N                 run N frames\n"
    "  dump [decimal]           one line per particle\n"
    "  picture FILE.png         the frame as the window shows it\n"
    "  recording 1              first line of a recording from fluid --record\n"
    "\n"
    "Exit status: 0 done, 2 bad script or command line, 3 out of memory.\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("fluid-replay %s\n", FLUID_VERSION);
            return 0;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "fluid-replay: unknown option '%s' (see fluid-replay --help)\n", argv[i]);
            return exitbadscript;
        }
    }
    if (argc > 2) {
        std::fprintf(stderr, "usage: fluid-replay [SCRIPT | -]\n");
        return exitbadscript;
    }
    std::string text;
    std::string name = "standard input";
    int error = 0;
    if (argc == 2 && std::strcmp(argv[1], "-") != 0) {
        name = argv[1];
        const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
        } else {
            error = readall(fd, text);
            close(fd);
        }
    } else {
        error = readall(STDIN_FILENO, text);
    }
    if (error != 0) {
        std::fprintf(stderr, "fluid-replay: cannot read %s: %s\n", name.c_str(), std::strerror(error));
        return exitbadscript;
    }

    std::vector<fluid::replay::command> script;
    fluid::replay::scripterror err;
    if (!fluid::replay::readscript(text, script, err)) {
        std::fprintf(stderr, "fluid-replay: %s: line %d: %s\n", name.c_str(), err.line, err.message.c_str());
        return exitbadscript;
    }
    if (!fluid::replay::checkpictures(script, err)) {
        std::fprintf(stderr, "fluid-replay: %s: line %d: %s\n", name.c_str(), err.line, err.message.c_str());
        return exitbadscript;
    }

    capmemory();
    static char outbuf[1 << 16];
    std::setvbuf(stdout, outbuf, _IOFBF, sizeof outbuf);
    fluid::replay::runstatus status;
    // Progress only on a terminal: pipes and files get the same bytes
    // however long the run.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    fluid::replay::progress shown(stderr, STDERR_FILENO, fluid::replay::framesof(script));
    try {
        fluid::platform::stdout_console stdoutconsole;
        besideprogress out(stdoutconsole, shown);
        const bool done = terminal ? fluid::replay::run(script, stdout, out, status, &shown)
                                   : fluid::replay::run(script, stdout, stdoutconsole, status);
        if (!done) {
            std::fflush(stdout);
            shown.erase();
            std::fprintf(stderr, "fluid-replay: %s: line %d: %s\n", name.c_str(), status.line, status.failure.c_str());
            return exitbadscript;
        }
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        shown.erase();
        std::fprintf(stderr, "fluid-replay: %s: line %d: out of memory\n", name.c_str(), status.line);
        return exitoutofmemory;
    }
    std::fflush(stdout);
    shown.erase();
    return 0;
}
