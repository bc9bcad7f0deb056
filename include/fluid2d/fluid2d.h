/* fluid2d: the two-dimensional particle fluid as a library (libfluid2d).
 *
 * A world is one simulation: its particles, the input its frames read (the
 * pointer, the mouse buttons, the keys), the random numbers its pouring
 * draws, the threads its steps run on, and the text its frames print. Each
 * frame is the one the window program and fluid2d-replay run: the same
 * bits on every build, platform and thread count.
 *
 * Conventions of every function below:
 *
 * - Status. Every function but fluid2d_destroy, fluid2d_lasterror,
 *   fluid2d_statusname, fluid2d_version and fluid2d_arithmetic returns a
 *   status: FLUID2D_OK, or
 *   FLUID2D_ESCAPED from a frame that saw Escape (not an error), or an
 *   error, FLUID2D_ERROR_* (>= FLUID2D_ERROR_ARGUMENT). A function that fails
 *   changes nothing (the world is as before the call, output pointers
 *   untouched) but for FLUID2D_ERROR_MEMORY from a call that changes the
 *   world, after which the world refuses everything but fluid2d_destroy
 *   (FLUID2D_ERROR_BROKEN). The library never aborts
 *   the process and lets no C++ exception out.
 * - Messages. After an error, fluid2d_lasterror() on the same thread names
 *   what was wrong and where ("fluid2d_addblock: cols -1 is negative").
 * - Checks. Every function checks its world handle and its pointers and
 *   values: a null handle or pointer, a value out of range, is
 *   FLUID2D_ERROR_ARGUMENT, never a crash.
 * - Threads. A world may be used from any thread, one call at a time; two
 *   worlds may run side by side on different threads. Each world has a pool
 *   of its own (fluid2d_create's thread count); the calling thread takes part
 *   in every step.
 * - Floating point. The library sets the floating-point state it computes
 *   in (rounding to nearest, the x87 unit at 64 bits where it is used) for
 *   the length of each call and gives the caller's back on return.
 * - Ownership. The caller owns the arrays it passes in; the library owns
 *   the world and every pointer it hands out (fluid2d_view, fluid2d_output,
 *   fluid2d_dump), each valid until the call named beside it.
 */
#ifndef FLUID2D_FLUID2D_H
#define FLUID2D_FLUID2D_H

#include <stddef.h>
#include <stdint.h>

#if defined(FLUID2D_BUILDING) && defined(__GNUC__)
#define FLUID2D_API __attribute__((visibility("default")))
#else
#define FLUID2D_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version, as the programs' --version gives it. */
#define FLUID2D_VERSION_MAJOR 1

/* ---- statuses */
enum {
    FLUID2D_OK = 0,
    /* A frame saw Escape and did nothing else (as the programs end there);
     * the world stays usable and the next frame runs as usual. */
    FLUID2D_ESCAPED = 1,
    /* A null world or pointer, or a value out of range. */
    FLUID2D_ERROR_ARGUMENT = 2,
    /* A script line that does not read, or breaks a script's rules. */
    FLUID2D_ERROR_COMMAND = 3,
    /* More particles than IDs can count (2147483647). */
    FLUID2D_ERROR_LIMIT = 4,
    /* Out of memory: the world is left unusable (it may hold part of what
     * the call was making). A readings' copy that runs out changes nothing. */
    FLUID2D_ERROR_MEMORY = 5,
    /* The threads of a new world could not be started. */
    FLUID2D_ERROR_THREADS = 6,
    /* A file (a script's picture) could not be written. */
    FLUID2D_ERROR_WRITE = 7,
    /* The world ran out of memory in an earlier call. */
    FLUID2D_ERROR_BROKEN = 8
};

/* The message of the last call on this thread that failed: what and where.
 * Empty before any failure. The text stays until this thread's next failing
 * call. */
FLUID2D_API const char* fluid2d_lasterror(void);
/* The name of `status` ("FLUID2D_ERROR_ARGUMENT"); "unknown" for others. */
FLUID2D_API const char* fluid2d_statusname(int status);
/* The library's version, "1.0.0". */
FLUID2D_API const char* fluid2d_version(void);
/* The build's extended arithmetic: "x87" or "portable". Both give the same
 * bits. */
FLUID2D_API const char* fluid2d_arithmetic(void);

/* ---- the world */
typedef struct fluid2d_world fluid2d_world;

/* A new world in `*out`: no particles, no key or button held, the pointer
 * at (0, 0), the random numbers at their seed, frames running (not paused).
 * `threads`: the steps' threads, 1 to 64, or 0 for the programs' default
 * (half the processors, 1 to 8). The results are the same for every count. */
FLUID2D_API int fluid2d_create(int threads, fluid2d_world** out);
/* Ends the world and its threads and frees everything it handed out; an
 * export under way ends as `export off` ends it (a CSV table goes to its
 * place). A null world is nothing to do. */
FLUID2D_API void fluid2d_destroy(fluid2d_world* world);
/* The number of threads the world's steps run on. */
FLUID2D_API int fluid2d_threads(const fluid2d_world* world, int* threads);

/* ---- particles */
/* One particle at rest at (x, y), in pixels (the box is 1024 x 768, y
 * down); x and y finite. Its ID is the count before the call. */
FLUID2D_API int fluid2d_addparticle(fluid2d_world* world, float x, float y);
/* cols x rows particles at rest, gap pixels apart, the first at (x, y),
 * row by row, each position formed in double precision and rounded once to
 * single: the script command `block`. */
FLUID2D_API int fluid2d_addblock(fluid2d_world* world, double x, double y, int32_t cols, int32_t rows,
                                 double gap);
/* The window program's first particle, at a random place in the left part
 * of the box: the script command `start`. */
FLUID2D_API int fluid2d_startscene(fluid2d_world* world);
/* Six particles within 50 pixels of (x, y), drawn from the world's random
 * numbers exactly as a frame with A held pours them at the pointer, each
 * with a downward kick of one pixel for its first step. Adds them now; no
 * frame runs. */
FLUID2D_API int fluid2d_pour(fluid2d_world* world, int x, int y);

/* ---- the input the frames read */
enum { FLUID2D_BUTTON_LEFT = 1, FLUID2D_BUTTON_RIGHT = 2 };
enum { FLUID2D_KEY_A = 65, FLUID2D_KEY_SPACE = 32, FLUID2D_KEY_ESCAPE = 27 };

/* The pointer at (x, y), whole pixels from the box's top-left corner, from
 * the next frame on: `pointer X Y`. */
FLUID2D_API int fluid2d_setpointer(fluid2d_world* world, int x, int y);
/* Holds (down != 0) or releases a mouse button: while the left one is held
 * the frames pull the fluid towards the pointer, while the right one is
 * (it wins over the left) they swirl it; `hold left`, `release right`. */
FLUID2D_API int fluid2d_setbutton(fluid2d_world* world, int button, int down);
/* Holds or releases a key; only FLUID2D_KEY_A is held, and while it is,
 * every frame pours six particles at the pointer: `hold a`. */
FLUID2D_API int fluid2d_setkey(fluid2d_world* world, int key, int down);
/* One press of FLUID2D_KEY_SPACE (the next frame prints the neighbour
 * search's report to the output) or FLUID2D_KEY_ESCAPE (the next frame
 * does nothing and returns FLUID2D_ESCAPED): `hit space`. */
FLUID2D_API int fluid2d_hitkey(fluid2d_world* world, int key);
/* One frame with the pointer at (x, y) and the left button alone held
 * (pull) or the right one (swirl); the pointer and buttons are as before
 * the call afterwards. Returns as fluid2d_step. */
FLUID2D_API int fluid2d_pull(fluid2d_world* world, int x, int y);
FLUID2D_API int fluid2d_swirl(fluid2d_world* world, int x, int y);

/* ---- frames */
/* One frame: the Escape check, pouring while A is held, then the step's
 * phases, the report among them when space was hit. Returns FLUID2D_OK, or
 * FLUID2D_ESCAPED when the frame saw Escape. While the world is paused
 * (`pause`) a frame changes nothing unless a `step` was asked for. */
FLUID2D_API int fluid2d_step(fluid2d_world* world);
/* `frames` frames (0 or more), stopping early at one that sees Escape. */
FLUID2D_API int fluid2d_stepframes(fluid2d_world* world, int32_t frames);

/* ---- script lines: every command of fluid2d-replay's script language */
/* Runs one line of a replay script, checked against the lines and calls
 * before it as the runner checks a script: `block 100 100 20 20 6`,
 * `frames 10`, `hit space`, `dump`, `pause`, `restart`, `picture f.png`...
 * A `dump`'s lines and the reports go to the output (fluid2d_output). A
 * blank or comment line does nothing. A line that does not read is
 * FLUID2D_ERROR_COMMAND with the runner's message ("line 1: ..."). */
FLUID2D_API int fluid2d_command(fluid2d_world* world, const char* line);
/* A whole script of `length` bytes (not terminated), read and checked to
 * its end before anything runs, then run to its end or to the frame that
 * sees Escape (FLUID2D_ESCAPED): what fluid2d-replay does, its standard
 * output going to the world's output. A bad line runs nothing. */
FLUID2D_API int fluid2d_runscript(fluid2d_world* world, const char* text, size_t length);

/* ---- reading the particles */
/* The number of live particles. */
FLUID2D_API int fluid2d_count(const fluid2d_world* world, int32_t* count);
/* Copies two floats per particle, by ID, into `out`, which holds
 * `capacity` floats (at least twice the count, else
 * FLUID2D_ERROR_ARGUMENT): positions (x, y) in pixels, velocities
 * (vx, vy) in pixels per step, densities (density, near-density) and
 * pressures (pressure, near-pressure) as the last step left them. */
FLUID2D_API int fluid2d_positions(const fluid2d_world* world, float* out, size_t capacity);
FLUID2D_API int fluid2d_velocities(const fluid2d_world* world, float* out, size_t capacity);
FLUID2D_API int fluid2d_densities(const fluid2d_world* world, float* out, size_t capacity);
FLUID2D_API int fluid2d_pressures(const fluid2d_world* world, float* out, size_t capacity);
/* One value per particle: its neighbour records in the last step. */
FLUID2D_API int fluid2d_neighbourcounts(const fluid2d_world* world, int32_t* out, size_t capacity);

/* The particles as the world holds them, borrowed: `count` particles, each
 * array two values a particle as above (neighbours one), valid until the
 * next call on the world other than the readings of this section. */
typedef struct fluid2d_view {
    int32_t count;
    const float* positions;
    const float* velocities;
    const float* densities;
    const float* pressures;
    const int32_t* neighbours;
} fluid2d_view;
FLUID2D_API int fluid2d_getview(fluid2d_world* world, fluid2d_view* view);

/* ---- text */
/* Everything the world has printed since it was made or its output was
 * last cleared: the reports (lines ending CR LF) and the `dump` commands'
 * lines, in order, as fluid2d-replay prints them. `*text` is borrowed,
 * valid until the next call that runs a frame or a command, or clears. */
FLUID2D_API int fluid2d_output(const fluid2d_world* world, const char** text, size_t* length);
FLUID2D_API int fluid2d_clearoutput(fluid2d_world* world);
/* The `dump` command's lines for the world as it stands (one line per
 * particle: ID, twelve fields, neighbour count), floats in exact
 * hexadecimal or, with decimal != 0, nine significant digits. `*text` is
 * borrowed, valid until the next fluid2d_dump on the world. */
FLUID2D_API int fluid2d_dump(fluid2d_world* world, int decimal, const char** text, size_t* length);

#ifdef __cplusplus
}
#endif

#endif /* FLUID2D_FLUID2D_H */
