// Windows (built with MinGW-w64 or MSVC).
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <mmsystem.h>

#include <fcntl.h>
#include <io.h>
#include <direct.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/system.h"

namespace fluid::platform {

// The performance counter: monotonic and precise to well under a
// microsecond. Milliseconds and nanoseconds are whole counts over the
// frequency, split so that the product cannot overflow (a remainder below
// the frequency, at most a few GHz, times 10^9).
namespace {
std::int64_t counterticks(std::int64_t per_second) {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<std::int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    const std::int64_t count = c.QuadPart;
    return count / frequency * per_second + count % frequency * per_second / frequency;
}
}  // namespace

std::uint32_t precisems() { return static_cast<std::uint32_t>(counterticks(1000)); }

std::int64_t precisens() { return counterticks(1000000000); }

// The multimedia timer: a read of shared memory, precise to the timer
// resolution (1 ms while timerresolution holds it).
std::uint32_t coarsems() { return static_cast<std::uint32_t>(timeGetTime()); }

// Sleep wakes on the timer tick after the time has passed; the loop covers a
// wake-up that comes early by the tick's rounding.
void sleepms(std::uint32_t ms) {
    const std::uint32_t start = precisems();
    std::uint32_t slept = 0;
    while (slept < ms) {
        Sleep(static_cast<DWORD>(ms - slept));
        slept = precisems() - start;
    }
}

timerresolution::timerresolution() { raised_ = timeBeginPeriod(1) == TIMERR_NOERROR; }

timerresolution::~timerresolution() {
    if (raised_) timeEndPeriod(1);
}

void setupstdio() {
    std::fflush(stdout);
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void setupheap() {}

namespace {
int readall(int fd, piecetaker take, void* context) {
    struct _stat64 st {};
    if (_fstat64(fd, &st) != 0) return errno;
    if ((st.st_mode & _S_IFMT) == _S_IFDIR) return EISDIR;
    static char buf[1 << 16];
    for (;;) {
        const int got = _read(fd, buf, sizeof buf);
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
    ~closing() { _close(fd); }
};
}  // namespace

// The C runtime's descriptors, in binary mode: the bytes as they are. A
// directory does not open at all (EACCES), as Windows has it.
int readpieces(const char* path, piecetaker take, void* context) {
    if (path == nullptr) return readall(_fileno(stdin), take, context);
    const int fd = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return errno;
    const closing file{fd};
    return readall(fd, take, context);
}

bool isterminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

int terminalcolumns(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(handle, &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

pathkind kindof(const std::string& path, int& error) {
    struct _stat64 st {};
    if (_stat64(path.c_str(), &st) != 0) {
        error = errno;
        return pathkind::missing;
    }
    return (st.st_mode & _S_IFMT) == _S_IFDIR ? pathkind::folder : pathkind::other;
}

// A folder marked read-only still takes new files; only the access check
// can be made beforehand.
bool canwriteinto(const std::string& folder, int& error) {
    if (_access(folder.c_str(), 0) == 0) return true;
    error = errno;
    return false;
}

bool makefolder(const std::string& path, int& error) {
    if (_mkdir(path.c_str()) == 0) return true;
    error = errno;
    return errno == EEXIST && kindof(path, error) == pathkind::folder;
}

std::FILE* createbeside(const std::string& path, std::string& temp, int& error) {
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = path + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(serial++);
        const int fd = _open(temp.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            error = errno;
            return nullptr;
        }
        std::FILE* file = _fdopen(fd, "wb");
        if (file == nullptr) {
            error = errno;
            _close(fd);
            _unlink(temp.c_str());
        }
        return file;
    }
    error = EEXIST;
    return nullptr;
}

// rename() will not replace a file on Windows; MoveFileEx will, in one step
// on the same volume.
bool replacefile(const std::string& from, const std::string& to, int& error) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) return true;
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: error = ENOENT; break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: error = EACCES; break;
        case ERROR_DISK_FULL: error = ENOSPC; break;
        default: error = EIO; break;
    }
    return false;
}

int createforwriting(const std::string& path) {
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

long writesome(int fd, const char* data, std::size_t size) {
    const unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
    return _write(fd, data, chunk);
}

void closefile(int fd) { _close(fd); }

bool truncatefile(int fd, std::uint64_t size, int& error) {
    error = _chsize_s(fd, static_cast<__int64>(size));
    return error == 0;
}

// Windows commits memory when it is allocated: an allocation beyond what the
// machine can back fails at once, so there is nothing to cap.
void capmemory() {}
memorycap::memorycap() = default;
memorycap::~memorycap() = default;

std::string programname(const char* argv0, const char* fallback) {
    if (argv0 == nullptr || *argv0 == '\0') return fallback;
    std::string name = argv0;
    const auto slash = name.find_last_of("/\\:");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.size() > 4) {
        std::string ext = name.substr(name.size() - 4);
        for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (ext == ".exe") name.erase(name.size() - 4);
    }
    return name.empty() ? std::string(fallback) : name;
}

}  // namespace fluid::platform
