/* libfluid2d's C interface: bad arguments, the readings against the dump,
 * the calls against the script lines they stand for, thread counts, Escape,
 * the caller's floating-point state. Written in C, so that the header is
 * held to C too. */
#include <fluid2d/fluid2d.h>

#include <fenv.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Drives libfluid2d through its C calls, counts every expectation that does not hold and turns the
   count into the exit status. Each test makes and destroys its own worlds, so the tests share only
   this counter and the thread's rounding mode, which floatingpoint changes and sets to nearest
   again. The main comparisons are of text: two worlds driven in different ways, or one world
   before and after a call, must give the same dump byte for byte. A failed check lets its test go
   on; a world that cannot be made ends the whole run. */
static int failures = 0;

/* The condition is evaluated once and is never compiled out, so calls with effects may stand
   inside it, as the fluid2d_command checks do. The message arguments are evaluated only on
   failure. The condition's text goes through %s, so a percent sign in it is not taken as a format.
   The first argument after the condition must be a format string literal or a char pointer holding
   one. */
#define CHECK(cond, ...)                                         \
    do {                                                         \
        if (!(cond)) {                                           \
            ++failures;                                          \
            fprintf(stderr, "%s:%d: %s: ", __FILE__, __LINE__, #cond); \
            fprintf(stderr, __VA_ARGS__);                        \
            fputc('\n', stderr);                                 \
        }                                                        \
    } while (0)

/* No test can go on without its world, so a failure here prints the library's reason and exits
   with 1 at once, without the summary main prints. */
static fluid2d_world* make(int threads) {
    fluid2d_world* w = NULL;
    const int status = fluid2d_create(threads, &w);
    if (status != FLUID2D_OK) {
        fprintf(stderr, "fluid2d_create(%d): %s\n", threads, fluid2d_lasterror());
        exit(1);
    }
    return w;
}

/* A copy of the world's dump, to be freed. */
static char* dumpof(fluid2d_world* w) {
    const char* text = NULL;
    size_t length = 0;
    if (fluid2d_dump(w, 0, &text, &length) != FLUID2D_OK) return NULL;
    /* The extra byte takes the terminating zero along, which strcmp and the number parsing in
       readingsasdump need. A copy also lets escape hold an earlier dump of a world while it asks
       the same world for a new one. */
    char* copy = malloc(length + 1);
    memcpy(copy, text, length + 1);
    return copy;
}

/* Copies the output as dumpof copies the dump, with its terminating zero; the caller frees it.
   NULL means that the call failed. */
static char* outputof(fluid2d_world* w) {
    const char* text = NULL;
    size_t length = 0;
    if (fluid2d_output(w, &text, &length) != FLUID2D_OK) return NULL;
    char* copy = malloc(length + 1);
    memcpy(copy, text, length + 1);
    return copy;
}

static int32_t countof(fluid2d_world* w) {
    /* The status is not looked at: a call that fails without writing leaves -1, which matches none
       of the counts the tests expect (0, 6, 10, 258). */
    int32_t n = -1;
    fluid2d_count(w, &n);
    return n;
}

/* A splash: a block falls, is pulled, swirled, poured into, reported on. */
static const char scene[] =
    "block 300 500 20 12 6\n"
    "frames 30\n"
    "pointer 400 600\n"
    "hold left\n"
    "frames 5\n"
    "release left\n"
    "hold a\n"
    "frames 3\n"
    "release a\n"
    "hit space\n"
    "frames 1\n";

/* Every function refuses a null world, and each its bad values, with the
 * function named in the message; nothing changes. */
static void badarguments(void) {
    /* Each case's call is the case of the same number in the switch. */
    fluid2d_world* w = make(1);
    /* Sized for the 2 x 2 block added after the table: 4 particles need 8 floats (x and y each)
       and 4 counts. The capacity checks below pass one less than that. */
    float buffer[8];
    int32_t counts[4];
    const char* text = NULL;
    size_t length = 0;
    fluid2d_view view;
    int threads = 0;
    /* One refusal: the name printed when it goes wrong, the status wanted, and the whole message,
       compared exactly. Rewording a message in the library therefore means changing its row here. */
    struct {
        const char* name;
        int want;
        const char* says;
    } cases[] = {
        {"null world: addparticle", FLUID2D_ERROR_ARGUMENT, "fluid2d_addparticle: the world is null"},
        {"null world: step", FLUID2D_ERROR_ARGUMENT, "fluid2d_step: the world is null"},
        {"null world: count", FLUID2D_ERROR_ARGUMENT, "fluid2d_count: the world is null"},
        {"null world: command", FLUID2D_ERROR_ARGUMENT, "fluid2d_command: the world is null"},
        {"null world: dump", FLUID2D_ERROR_ARGUMENT, "fluid2d_dump: the world is null"},
        {"null world: view", FLUID2D_ERROR_ARGUMENT, "fluid2d_getview: the world is null"},
        {"null world: threads", FLUID2D_ERROR_ARGUMENT, "fluid2d_threads: the world is null"},
        {"create: null out", FLUID2D_ERROR_ARGUMENT, "fluid2d_create: out is null"},
        {"create: -1 threads", FLUID2D_ERROR_ARGUMENT, "fluid2d_create: threads -1 is out of range 0..64"},
        {"create: 65 threads", FLUID2D_ERROR_ARGUMENT, "fluid2d_create: threads 65 is out of range 0..64"},
        {"NaN particle", FLUID2D_ERROR_ARGUMENT, "fluid2d_addparticle: x and y must be finite"},
        {"negative block", FLUID2D_ERROR_ARGUMENT, "fluid2d_addblock: cols -1 and rows 2 must not be negative"},
        {"block past single precision", FLUID2D_ERROR_ARGUMENT, "fluid2d_addblock: x and y must be finite in single precision"},
        {"block too large", FLUID2D_ERROR_LIMIT, "fluid2d_addblock: the script would make 2500000000 particles; at most 2147483647 are possible"},
        {"button 3", FLUID2D_ERROR_ARGUMENT, "fluid2d_setbutton: button 3 is neither FLUID2D_BUTTON_LEFT (1) nor FLUID2D_BUTTON_RIGHT (2)"},
        {"key space held", FLUID2D_ERROR_ARGUMENT, "fluid2d_setkey: key 32 is not FLUID2D_KEY_A (65), the one key held"},
        {"key A hit", FLUID2D_ERROR_ARGUMENT, "fluid2d_hitkey: key 65 is neither FLUID2D_KEY_SPACE (32) nor FLUID2D_KEY_ESCAPE (27)"},
        {"negative frames", FLUID2D_ERROR_ARGUMENT, "fluid2d_stepframes: frames -2 is negative"},
        {"null line", FLUID2D_ERROR_ARGUMENT, "fluid2d_command: line is null"},
        {"two lines", FLUID2D_ERROR_ARGUMENT, "fluid2d_command: the line holds a line end (fluid2d_runscript takes several)"},
        {"unknown command", FLUID2D_ERROR_COMMAND, "fluid2d_command: line 1: unknown command 'blok' (block?)"},
        {"resume while running", FLUID2D_ERROR_COMMAND, "fluid2d_command: line 1: 'resume' while not paused"},
        {"bad script runs nothing", FLUID2D_ERROR_COMMAND, "fluid2d_runscript: line 2: N 'x' is not a decimal integer"},
        {"null count", FLUID2D_ERROR_ARGUMENT, "fluid2d_count: count is null"},
        {"null view", FLUID2D_ERROR_ARGUMENT, "fluid2d_getview: view is null"},
        {"null output", FLUID2D_ERROR_ARGUMENT, "fluid2d_output: text is null"},
        {"null dump length", FLUID2D_ERROR_ARGUMENT, "fluid2d_dump: length is null"},
        {"null script", FLUID2D_ERROR_ARGUMENT, "fluid2d_runscript: text is null"},
        {"cut-off recording", FLUID2D_ERROR_COMMAND, "fluid2d_runscript: line 2: the line has no line end: the recording was cut off here"},
    };
    /* A new row needs a case at the same index, and one put in the middle shifts all the later
       cases. A row without a case would keep status 0 and be compared with whatever message the
       call before it left. */
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        int status = 0;
        /* Starts null in each round, so that a refused fluid2d_create which still hands out a
           world is noticed below. */
        fluid2d_world* other = NULL;
        switch (i) {
            case 0: status = fluid2d_addparticle(NULL, 1, 1); break;
            case 1: status = fluid2d_step(NULL); break;
            case 2: status = fluid2d_count(NULL, counts); break;
            case 3: status = fluid2d_command(NULL, "frames 1"); break;
            case 4: status = fluid2d_dump(NULL, 0, &text, &length); break;
            case 5: status = fluid2d_getview(NULL, &view); break;
            case 6: status = fluid2d_threads(NULL, &threads); break;
            case 7: status = fluid2d_create(1, NULL); break;
            case 8: status = fluid2d_create(-1, &other); break;
            case 9: status = fluid2d_create(65, &other); break;
            case 10: status = fluid2d_addparticle(w, NAN, 1); break;
            case 11: status = fluid2d_addblock(w, 0, 0, -1, 2, 6); break;
            /* 1e39 is a finite double but lies above the largest float, about 3.4e38, so it passes
               a finiteness test made before the conversion to single precision and fails one made
               after it. */
            case 12: status = fluid2d_addblock(w, 1e39, 0, 1, 1, 6); break;
            /* 50000 x 50000 is 2500000000, more than a 32-bit signed count can hold (2147483647).
               The product has to be formed in a wider type for the message to show it. */
            case 13: status = fluid2d_addblock(w, 0, 0, 50000, 50000, 0); break;
            case 14: status = fluid2d_setbutton(w, 3, 1); break;
            case 15: status = fluid2d_setkey(w, FLUID2D_KEY_SPACE, 1); break;
            case 16: status = fluid2d_hitkey(w, FLUID2D_KEY_A); break;
            case 17: status = fluid2d_stepframes(w, -2); break;
            case 18: status = fluid2d_command(w, NULL); break;
            case 19: status = fluid2d_command(w, "frames 1\nframes 2"); break;
            case 20: status = fluid2d_command(w, "blok 1 2 3 4 5"); break;
            case 21: status = fluid2d_command(w, "resume"); break;
            case 22: status = fluid2d_runscript(w, "block 0 0 2 2 6\nframes x\n", 24); break;
            case 23: status = fluid2d_count(w, NULL); break;
            case 24: status = fluid2d_getview(w, NULL); break;
            case 25: status = fluid2d_output(w, NULL, &length); break;
            case 26: status = fluid2d_dump(w, 0, &text, NULL); break;
            /* A null text is refused even with length 0; it does not pass as an empty script. */
            case 27: status = fluid2d_runscript(w, NULL, 0); break;
            /* The 20 bytes are the whole text: 11 for the first line, its line end, and 8 for a
               last line that has none. That last line would be a valid command by itself; the
               message wanted is about the absent line end. */
            case 28: status = fluid2d_runscript(w, "recording 1\nframes 1", 20); break;
        }
        CHECK(status == cases[i].want, "%s: status %s", cases[i].name, fluid2d_statusname(status));
        /* Reads the message before any other library call on the passing path: fluid2d_statusname
           above is reached only when the status check fails. */
        CHECK(strcmp(fluid2d_lasterror(), cases[i].says) == 0, "%s: message '%s', want '%s'", cases[i].name,
              fluid2d_lasterror(), cases[i].says);
        CHECK(other == NULL, "%s: made a world", cases[i].name);
    }
    /* Covers all the refused calls made on w at once, the two blocks and the scripts among them,
       since w was never given a particle before this point. */
    CHECK(countof(w) == 0, "a failed call added particles: %d", countof(w));
    fluid2d_addblock(w, 0, 0, 2, 2, 6);
    CHECK(fluid2d_positions(w, buffer, 7) == FLUID2D_ERROR_ARGUMENT, "positions into 7 floats for 4 particles");
    CHECK(strcmp(fluid2d_lasterror(), "fluid2d_positions: capacity 7 is less than 2 x 4 particles") == 0, "%s",
          fluid2d_lasterror());
    CHECK(fluid2d_neighbourcounts(w, counts, 3) == FLUID2D_ERROR_ARGUMENT, "neighbour counts into 3 for 4");
    /* Capacity 8 would be enough for 4 particles, so only the null pointer can be the reason for
       the refusal. */
    CHECK(fluid2d_velocities(w, NULL, 8) == FLUID2D_ERROR_ARGUMENT, "velocities into null");
    CHECK(fluid2d_positions(w, buffer, 8) == FLUID2D_OK, "positions into 8 floats for 4 particles: %s", fluid2d_lasterror());
    fluid2d_destroy(w);
    /* Destroying a null world must simply return, as free(NULL) does. */
    fluid2d_destroy(NULL);
}

/* The readings and the view give the dump's values, bit for bit. */
static void readingsasdump(void) {
    fluid2d_world* w = make(2);
    CHECK(fluid2d_runscript(w, scene, sizeof scene - 1) == FLUID2D_OK, "%s", fluid2d_lasterror());
    const int32_t n = countof(w);
    /* The block gives 20 x 12 = 240 particles. A is held for 3 frames and each pours 6, which
       makes the other 18. */
    CHECK(n == 240 + 18, "count %d", n);
    float* pos = malloc(sizeof(float) * 2 * (size_t)n);
    float* vel = malloc(sizeof(float) * 2 * (size_t)n);
    float* rho = malloc(sizeof(float) * 2 * (size_t)n);
    float* press = malloc(sizeof(float) * 2 * (size_t)n);
    int32_t* nbr = malloc(sizeof(int32_t) * (size_t)n);
    /* Capacities count floats, not particles: for 258 particles it is 516. Densities and pressures
       take two values per particle as well, while neighbour counts take one. */
    const size_t cap = 2 * (size_t)n;
    CHECK(fluid2d_positions(w, pos, cap) == FLUID2D_OK && fluid2d_velocities(w, vel, cap) == FLUID2D_OK &&
              fluid2d_densities(w, rho, cap) == FLUID2D_OK && fluid2d_pressures(w, press, cap) == FLUID2D_OK &&
              fluid2d_neighbourcounts(w, nbr, (size_t)n) == FLUID2D_OK,
          "%s", fluid2d_lasterror());
    /* The view's arrays are read in the loop below, after the dump has been made, so this also
       relies on a dump leaving them in place. No frame runs in between. */
    fluid2d_view view;
    CHECK(fluid2d_getview(w, &view) == FLUID2D_OK && view.count == n, "view");
    char* dump = dumpof(w);
    const char* at = dump;
    for (int32_t i = 0; i < n; ++i) {
        char* end = NULL;
        const long id = strtol(at, &end, 10);
        float f[12];
        /* Each call starts where the last one stopped: the old value of end is passed in before
           strtof writes the new one. A dump line is thus the ID, twelve floats and the neighbour
           count, in that order. */
        for (int k = 0; k < 12; ++k) f[k] = strtof(end, &end);
        const long count = strtol(end, &end, 10);
        /* Steps over the single line end, so that after the last particle at points to the
           terminating zero, which the check after the loop wants. */
        at = end + 1;
        CHECK(id == i, "line %d has ID %ld", i, id);
        const float got[] = {pos[2 * i], pos[2 * i + 1], vel[2 * i], vel[2 * i + 1], rho[2 * i], rho[2 * i + 1],
                             press[2 * i], press[2 * i + 1]};
        /* Values 2, 3, 6 and 7 of the line have no counterpart among the readings and are left
           out. The order here must stay that of got and viewed. */
        const float want[] = {f[0], f[1], f[4], f[5], f[8], f[9], f[10], f[11]};
        const float viewed[] = {view.positions[2 * i], view.positions[2 * i + 1], view.velocities[2 * i],
                                view.velocities[2 * i + 1], view.densities[2 * i], view.densities[2 * i + 1],
                                view.pressures[2 * i], view.pressures[2 * i + 1]};
        /* Comparing bytes is stricter than comparing floats: 0 and -0 count as different. It also
           requires the dump to print enough digits for strtof to give back the very same float. */
        CHECK(memcmp(got, want, sizeof want) == 0, "particle %d: the copies differ from the dump", i);
        CHECK(memcmp(viewed, want, sizeof want) == 0, "particle %d: the view differs from the dump", i);
        CHECK(nbr[i] == count && view.neighbours[i] == count, "particle %d: neighbours %d, view %d, dump %ld", i,
              nbr[i], view.neighbours[i], count);
    }
    CHECK(*at == '\0', "the dump has more lines than particles");
    char* out = outputof(w);
    CHECK(strstr(out, "Simulation Statistics\r\n") != NULL, "no report in the output: %s", out);
    free(out);
    free(dump);
    free(pos);
    free(vel);
    free(rho);
    free(press);
    free(nbr);
    fluid2d_destroy(w);
}

/* The calls give what the script lines they stand for give, and every
 * thread count the same bytes. */
static void callsasscript(void) {
    /* The reference runs on one thread, so each thread count in the loop is held against the
       one-thread result and not merely against the others. */
    fluid2d_world* script = make(1);
    CHECK(fluid2d_runscript(script, scene, sizeof scene - 1) == FLUID2D_OK, "%s", fluid2d_lasterror());
    CHECK(fluid2d_command(script, "pointer 350 620") == FLUID2D_OK && fluid2d_command(script, "hold right") == FLUID2D_OK &&
              fluid2d_command(script, "frames 2") == FLUID2D_OK && fluid2d_command(script, "release right") == FLUID2D_OK &&
              fluid2d_command(script, "  # a comment") == FLUID2D_OK && fluid2d_command(script, "frames 1") == FLUID2D_OK,
          "%s", fluid2d_lasterror());
    char* want = dumpof(script);
    char* wantout = outputof(script);
    const int threads[] = {1, 2, 3, 8};
    for (size_t t = 0; t < sizeof threads / sizeof threads[0]; ++t) {
        fluid2d_world* w = make(threads[t]);
        int got = 0;
        CHECK(fluid2d_threads(w, &got) == FLUID2D_OK && got == threads[t], "threads %d", got);
        CHECK(fluid2d_addblock(w, 300, 500, 20, 12, 6) == FLUID2D_OK, "%s", fluid2d_lasterror());
        fluid2d_stepframes(w, 30);
        fluid2d_setpointer(w, 400, 600);
        fluid2d_setbutton(w, FLUID2D_BUTTON_LEFT, 1);
        fluid2d_stepframes(w, 5);
        fluid2d_setbutton(w, FLUID2D_BUTTON_LEFT, 0);
        fluid2d_setkey(w, FLUID2D_KEY_A, 1);
        /* Three single steps stand for the script's frames 3, so fluid2d_step and
           fluid2d_stepframes are both held to the same result. */
        for (int i = 0; i < 3; ++i) fluid2d_step(w);
        fluid2d_setkey(w, FLUID2D_KEY_A, 0);
        fluid2d_hitkey(w, FLUID2D_KEY_SPACE);
        fluid2d_step(w);
        /* Both swirls count, this one and the one inside the check. Together with the step after
           them they must end where the script ends after two frames with the right button held at
           (350, 620) and one with it released. */
        fluid2d_swirl(w, 350, 620);
        CHECK(fluid2d_swirl(w, 350, 620) == FLUID2D_OK, "%s", fluid2d_lasterror());
        /* The pointer is back at (400, 600): an empty frame reads nothing. */
        fluid2d_step(w);
        char* dump = dumpof(w);
        char* out = outputof(w);
        CHECK(strcmp(dump, want) == 0, "%d threads: the calls' dump differs from the script's", threads[t]);
        CHECK(strcmp(out, wantout) == 0, "%d threads: the calls' output differs from the script's", threads[t]);
        free(dump);
        free(out);
        fluid2d_destroy(w);
    }
    /* Pouring at a point draws what a frame with A held draws. */
    fluid2d_world* a = make(1);
    fluid2d_world* b = make(1);
    fluid2d_pour(a, 500, 300);
    fluid2d_step(a);
    fluid2d_command(b, "pointer 500 300");
    fluid2d_command(b, "hold a");
    fluid2d_command(b, "frames 1");
    char* da = dumpof(a);
    char* db = dumpof(b);
    /* Six is what one frame of pouring adds. The dumps are compared too, because equal counts
       would not show particles placed differently. */
    CHECK(countof(a) == 6 && strcmp(da, db) == 0, "pouring at a point differs from a frame with A held");
    free(da);
    free(db);
    fluid2d_destroy(a);
    fluid2d_destroy(b);
    free(want);
    free(wantout);
    fluid2d_destroy(script);
}

/* A frame that sees Escape does nothing; the world goes on. */
static void escape(void) {
    fluid2d_world* w = make(1);
    fluid2d_addblock(w, 100, 100, 3, 3, 6);
    char* before = dumpof(w);
    CHECK(fluid2d_hitkey(w, FLUID2D_KEY_ESCAPE) == FLUID2D_OK, "%s", fluid2d_lasterror());
    /* Escape must be seen by the first of the five frames: had any frame run before it, the block
       could have moved and the dumps would differ. */
    CHECK(fluid2d_stepframes(w, 5) == FLUID2D_ESCAPED, "no Escape seen");
    char* after = dumpof(w);
    CHECK(strcmp(before, after) == 0, "the frame that saw Escape moved the particles");
    /* Shows that the Escape was used up by the frame that saw it, since no call here takes it
       back. */
    CHECK(fluid2d_step(w) == FLUID2D_OK, "%s", fluid2d_lasterror());
    /* The block adds 1 particle to the 3 x 3 already there, which makes 10. The && makes sure that
       the command runs before the count is read. */
    CHECK(fluid2d_command(w, "block 0 0 1 1 1") == FLUID2D_OK && countof(w) == 10, "a command after Escape");
    free(before);
    free(after);
    fluid2d_destroy(w);
}

/* Whatever the caller's rounding, the same bits; its rounding is given
 * back. */
static void floatingpoint(void) {
    fluid2d_world* a = make(1);
    fluid2d_runscript(a, scene, sizeof scene - 1);
    char* want = dumpof(a);
    fluid2d_destroy(a);
    /* Set before the world is made, so that both the start of its threads and the script run under
       the unusual rounding. With 3 threads, work done away from the calling thread is covered too. */
    fesetround(FE_UPWARD);
    fluid2d_world* b = make(3);
    fluid2d_runscript(b, scene, sizeof scene - 1);
    /* Read straight after the library calls, before the next line sets rounding to nearest. That
       reset must come before the dump and the later tests, which are meant to run in the usual
       mode. */
    const int rounding = fegetround();
    fesetround(FE_TONEAREST);
    char* got = dumpof(b);
    CHECK(rounding == FE_UPWARD, "the caller's rounding was not given back");
    CHECK(strcmp(got, want) == 0, "rounding upwards in the caller changed the bits");
    free(want);
    free(got);
    fluid2d_destroy(b);
}

/* The sandbox's commands through fluid2d_command: parameters, obstacles,
 * `params` into the output, and a bad setting refused with the reader's
 * message, the parameters untouched. */
static void sandbox(void) {
    fluid2d_world* w = make(2);
    /* The disc at (500, 400) is erased by its own centre between two runs of 20 frames, so the
       fluid is stepped both with the obstacle and without it. */
    const char* lines[] = {"set gravity 0.035 0", "set viscosity 0.1 0", "wall 100 100 900 100 8", "disc 500 400 30",
                           "block 400 200 10 10 5", "frames 20", "erase 500 400", "frames 20"};
    for (size_t i = 0; i < sizeof lines / sizeof lines[0]; ++i)
        CHECK(fluid2d_command(w, lines[i]) == FLUID2D_OK, "%s: %s", lines[i], fluid2d_lasterror());
    CHECK(fluid2d_command(w, "set stiffness 9") == FLUID2D_ERROR_COMMAND, "stiffness 9 taken");
    CHECK(strstr(fluid2d_lasterror(), "K '9' is out of range (stiffness from 0.002 to 0.05)") != NULL, "%s",
          fluid2d_lasterror());
    CHECK(fluid2d_command(w, "params") == FLUID2D_OK, "%s", fluid2d_lasterror());
    const char* text = NULL;
    size_t length = 0;
    CHECK(fluid2d_output(w, &text, &length) == FLUID2D_OK && text != NULL, "no output");
    /* 0.1 and 0.02 have no exact float, so nine significant digits show the nearest ones,
       0.100000001 and 0.0199999996. No line above set the stiffness successfully, so finding 0.02
       shows that the refused 9 changed nothing. */
    CHECK(text != NULL && strstr(text, "set viscosity 0.100000001 0\n") != NULL &&
              strstr(text, "set stiffness 0.0199999996\n") != NULL,
          "params: %s", text != NULL ? text : "");
    fluid2d_destroy(w);
}

int main(void) {
    /* strcmp goes character by character: 0.9.0 fails at its first digit, while 1.0.0 and 1.0.1
       pass. */
    CHECK(strcmp(fluid2d_version(), "1.0.0") >= 0, "version %s", fluid2d_version());
    badarguments();
    readingsasdump();
    callsasscript();
    escape();
    floatingpoint();
    sandbox();
    if (failures != 0) fprintf(stderr, "%d checks failed\n", failures);
    /* Any failed check, in whichever test, makes the exit status 1, which is what a test runner
       looks at. */
    return failures == 0 ? 0 : 1;
}
