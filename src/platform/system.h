// What differs between the operating systems and processors the programs run
// on, behind one set of functions: the floating-point state, the clocks and
// sleep, the timer resolution, standard output's mode, the memory cap and the
// program's name. system_posix.cpp and system_windows.cpp implement it; the
// floating-point state, which depends on the processor and compiler rather
// than the system, is in floatingpoint.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace fluid::platform {

// The floating-point state every program sets before anything is computed:
// round to nearest even, no traps (a division by zero gives an infinity), no
// flushing of subnormals, and on x87 processors 64-bit precision. Where the
// simulation's extended-precision intermediates are x87 long doubles, a
// runtime that starts the x87 unit at 53 bits (64-bit Windows does) would
// round every one of them to double and change the results; the portable
// arithmetic needs only the rounding mode and the double-precision unit.
void setupfloatingpoint();

// The floating-point state of the calling thread as one value, and that
// state loaded on the calling thread (its exception flags kept): what the
// threads of a pool take from the thread that makes it, so that they round
// as it does (exec/workers.h, workers::threadstart).
std::uint64_t savefloatingpoint();
void loadfloatingpoint(std::uint64_t state);

// The x87 control word as it stands, or nothing where the program does not
// use the x87 unit (other processors; x64 compilers without it).
std::optional<std::uint16_t> x87controlword();

// The control word setupfloatingpoint loads: the six exceptions masked
// (bits 0-5), 64-bit precision (bits 8-9 = 11), round to nearest (bits 10-11
// = 00). Bit 6 reads as 1 on every x87 unit since the 80387.
inline constexpr std::uint16_t x87wanted = 0x037F;
inline constexpr std::uint16_t x87precisionmask = 0x0300;
inline constexpr std::uint16_t x87roundingmask = 0x0C00;

// Milliseconds on the monotonic clock, precise to the millisecond; a 32-bit
// count that wraps.
std::uint32_t precisems();

// Nanoseconds on the monotonic clock, to time the phases of a frame: its
// resolution is the system's (a microsecond or finer).
std::int64_t precisens();

// Milliseconds on a clock that may move in steps of a few milliseconds but
// costs a few nanoseconds to read.
std::uint32_t coarsems();

// Sleeps at least `ms` milliseconds; a signal does not cut it short.
void sleepms(std::uint32_t ms);

// Sleeps are as fine as the system's timer: Windows wakes a sleeper on its
// next timer tick, every 15.6 ms unless a program asks for 1 ms. Held for
// the program's life, an object of this class asks for 1 ms and gives it back
// at the end; elsewhere the timers are already that fine and it does nothing.
class timerresolution {
public:
    timerresolution();
    ~timerresolution();
    timerresolution(const timerresolution&) = delete;
    timerresolution& operator=(const timerresolution&) = delete;

    // Whether the finer resolution was asked for and granted.
    bool raised() const { return raised_; }

private:
    bool raised_ = false;
};

// The standard streams as the programs use them. They carry bytes as they
// are: the reports end their lines in CR LF themselves, a text-mode stream on
// Windows would add a CR before every LF of the dumps and messages (a
// console shows a bare LF as a new line all the same), and a script read
// from standard input must mean what it means from a file (no CR dropped, no
// end at a Ctrl-Z byte). And a write to a pipe whose reader has gone fails
// with EPIPE, which the program reports, where POSIX would otherwise end the
// program at once with SIGPIPE, saying nothing. A stream the program was
// started without (closed) keeps its descriptor from every file and
// connection the program opens, and a write to it fails as to a full disk
// does. Called first thing in main, before anything is opened.
void setupstdio();

// Lets the memory allocator keep what a frame frees for the next frame.
// glibc gives the freed top of its heap back to the system once more than
// about twice the largest block it has handed out lies free: drawing 20,000
// particles a frame, the OpenGL driver's vertex buffers grew and shrank the
// heap every frame, and the page faults of growing it again cost the
// window 10 ms of processor time a frame. Past 64 MiB free it still gives
// memory back. Elsewhere nothing to do.
void setupheap();

// Reads the file at `path`, or standard input when `path` is null, as bytes,
// a piece at a time: each piece goes to `take(data, size, context)` as it
// comes, which returns false to stop reading. Returns 0 (the end, or
// stopped), or the errno value that stopped it: anything that is not a
// readable stream of bytes (a directory) fails. An exception from `take`
// goes through, the file closed.
using piecetaker = bool (*)(const char* data, std::size_t size, void* context);
int readpieces(const char* path, piecetaker take, void* context);

// What ends the input typed at a terminal, as a message tells the user.
#if defined(_WIN32)
inline constexpr const char* endofinput = "Ctrl-Z and Enter to run it";
#else
inline constexpr const char* endofinput = "Ctrl-D at the start of a line to run it";
#endif

// Whether the stream goes to a terminal (a console on Windows), and how many
// columns wide that is (0 when it cannot be told).
bool isterminal(std::FILE* stream);
int terminalcolumns(std::FILE* stream);

// Files, for the pictures, the recording and the scripts. Errors are errno
// values, for strerror.

// The characters that end a path's folder part: '/', and on Windows '\'.
#if defined(_WIN32)
inline constexpr const char* pathseparators = "/\\";
#else
inline constexpr const char* pathseparators = "/";
#endif

enum class pathkind { missing, folder, other };

// What is at `path`: nothing (or nothing that can be looked at; `error` says
// why), a folder, or something else (a file).
pathkind kindof(const std::string& path, int& error);

// Whether the program may make files in `folder`.
bool canwriteinto(const std::string& folder, int& error);

// A new folder at `path`, or the folder already there; false, with `error`,
// when neither.
bool makefolder(const std::string& path, int& error);

// A new empty file beside `path`, under a name no other file has, open for
// writing bytes, with the permissions any new file of the user gets; its
// name in `temp`. Null when it cannot be made.
std::FILE* createbeside(const std::string& path, std::string& temp, int& error);

// Puts the file `from` in the place of `to` in one step, replacing a file
// there: a reader sees the old file or the new one, never a part.
bool replacefile(const std::string& from, const std::string& to, int& error);

// A file created (or emptied) for writing bytes through a descriptor: the
// descriptor, or -1 with errno set.
int createforwriting(const std::string& path);
// write(2): how many bytes were written, or -1 with errno set.
long writesome(int fd, const char* data, std::size_t size);
void closefile(int fd);
// Cuts the file open at `fd` to its first `size` bytes.
bool truncatefile(int fd, std::uint64_t size, int& error);

// Caps the memory the process may take at what the machine has available,
// where the system would otherwise promise more and kill the process later
// (Linux). An allocation past it fails, and the caller can say so.
void capmemory();

// The same for as long as the object lives: the limit as it was comes back
// with its end.
class memorycap {
public:
    memorycap();
    ~memorycap();
    memorycap(const memorycap&) = delete;
    memorycap& operator=(const memorycap&) = delete;

    // The limit before, when it could be read (`saved`).
    std::uint64_t before = 0;
    bool saved = false;
};

// The program's name from argv[0]: no directory, no ".exe".
std::string programname(const char* argv0, const char* fallback);

}  // namespace fluid::platform
