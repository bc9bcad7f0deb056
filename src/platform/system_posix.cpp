// Linux and the other POSIX systems (macOS).
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/system.h"

namespace fluid::platform {

namespace {

std::uint32_t readms(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
}

}  // namespace

std::uint32_t precisems() { return readms(CLOCK_MONOTONIC); }

std::int64_t precisens() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Linux's tick count: it moves once every few milliseconds (every 4 at
// 250 Hz) but costs a few nanoseconds against about 30 for the precise clock.
#if defined(CLOCK_MONOTONIC_COARSE)
std::uint32_t coarsems() { return readms(CLOCK_MONOTONIC_COARSE); }
#else
std::uint32_t coarsems() { return readms(CLOCK_MONOTONIC); }
#endif

void sleepms(std::uint32_t ms) {
    timespec left{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// POSIX timers already resolve well below a millisecond.
timerresolution::timerresolution() = default;
timerresolution::~timerresolution() = default;

// A program started with a standard stream closed (`>&-`) would hand its
// descriptor to the next file it opened: the display's connection, the
// recording, a picture would become standard output, and every report
// written there would land in them. So each closed one of the three is
// taken first, by /dev/null opened the other way round (for writing on
// standard input, for reading on the other two): reading or writing it then
// fails with EBADF, as on the closed descriptor, and the program says so as
// for any stream that cannot be written. (open gives the lowest free
// descriptor, so going up from 0 fills each closed one in its place.)
// Under node the descriptors are node's own.
void setupstdio() {
#if !defined(__EMSCRIPTEN__)
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int taken = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (taken >= 0 && taken != fd) {
            dup2(taken, fd);
            close(taken);
        }
    }
#endif
    std::signal(SIGPIPE, SIG_IGN);
}

void setupheap() {
#if defined(__GLIBC__)
    // Setting the trim threshold also fixes the threshold above which a
    // block is mapped on its own (128 KiB), which glibc would otherwise
    // raise to the largest block freed; the two together bound what a
    // frame's allocations make the heap grow.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
}

namespace {
int readall(int fd, piecetaker take, void* context) {
    // A descriptor that cannot be looked at is read all the same, and a
    // failing read says why: under node (emscripten's NODERAWFS) fstat of
    // the standard streams always fails.
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
    static char buf[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got > 0) {
            if (!take(buf, static_cast<std::size_t>(got), context)) return 0;
        } else if (got == 0) {
            return 0;
        } else if (errno != EINTR) {
            return errno;
        }
    }
}

struct closing {
    int fd;
    ~closing() { close(fd); }
};
}  // namespace

int readpieces(const char* path, piecetaker take, void* context) {
    if (path == nullptr) return readall(STDIN_FILENO, take, context);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const closing file{fd};
    return readall(fd, take, context);
}

#if defined(__EMSCRIPTEN__)
// Under node the standard streams are node's (NODERAWFS), and isatty says
// yes for every one of them, files and pipes too: node's own answer.
EM_JS(int, hostisatty, (int fd), {
    if (typeof process === 'undefined' || !process.versions || !process.versions.node) return 0;
    try {
        return require('tty').isatty(fd) ? 1 : 0;
    } catch (e) {
        return 0;
    }
});
bool isterminal(std::FILE* stream) { return hostisatty(fileno(stream)) == 1; }
#else
bool isterminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }
#endif

int terminalcolumns(std::FILE* stream) {
    winsize size{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

pathkind kindof(const std::string& path, int& error) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        error = errno;
        return pathkind::missing;
    }
    return S_ISDIR(st.st_mode) ? pathkind::folder : pathkind::other;
}

// Making a file in a folder takes writing to it and passing through it.
bool canwriteinto(const std::string& folder, int& error) {
    if (access(folder.c_str(), W_OK | X_OK) == 0) return true;
    error = errno;
    return false;
}

bool makefolder(const std::string& path, int& error) {
    if (mkdir(path.c_str(), 0777) == 0) return true;
    error = errno;
    return errno == EEXIST && kindof(path, error) == pathkind::folder;
}

std::FILE* createbeside(const std::string& path, std::string& temp, int& error) {
    temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    // mkstemp makes the file private; give it what umask leaves.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        error = errno;
        close(fd);
        unlink(temp.c_str());
    }
    return file;
}

bool replacefile(const std::string& from, const std::string& to, int& error) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = errno;
    return false;
}

int createforwriting(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); }

long writesome(int fd, const char* data, std::size_t size) {
    for (;;) {
        const ssize_t n = write(fd, data, size);
        if (n >= 0 || errno != EINTR) return static_cast<long>(n);
    }
}

void closefile(int fd) { close(fd); }

bool truncatefile(int fd, std::uint64_t size, int& error) {
    if (ftruncate(fd, static_cast<off_t>(size)) == 0) return true;
    error = errno;
    return false;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FLUID_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define FLUID_SANITIZED 1
#endif
#endif

// Linux lets a process allocate far beyond its memory and kills it later.
// Capping the address space at the memory available when the run starts
// turns a runaway script into an allocation failure instead of a kill.
// Sanitizer runtimes reserve huge address ranges, so they go without.
#ifndef FLUID_SANITIZED
namespace {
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
}  // namespace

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

memorycap::memorycap() {
    rlimit lim{};
    if (getrlimit(RLIMIT_AS, &lim) != 0) return;
    before = static_cast<std::uint64_t>(lim.rlim_cur);
    saved = true;
    capmemory();
}

memorycap::~memorycap() {
    rlimit lim{};
    if (!saved || getrlimit(RLIMIT_AS, &lim) != 0) return;
    lim.rlim_cur = static_cast<rlim_t>(before);
    setrlimit(RLIMIT_AS, &lim);
}

std::string programname(const char* argv0, const char* fallback) {
    if (argv0 == nullptr || *argv0 == '\0') return fallback;
    const char* slash = std::strrchr(argv0, '/');
    const std::string name = slash != nullptr ? slash + 1 : argv0;
    return name.empty() ? std::string(fallback) : name;
}

}  // namespace fluid::platform
