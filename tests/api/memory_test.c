/* libfluid2d out of memory: under a cap on the address space, a block too
 * large for it is FLUID2D_ERROR_MEMORY with its message, not a crash, and
 * the world then refuses everything but fluid2d_destroy. */
#define _POSIX_C_SOURCE 200809L
#include <fluid2d/fluid2d.h>

#include <stdio.h>
#include <string.h>
#include <sys/resource.h>

static int failures = 0;

static void expect(int got, int want, const char* says, const char* what) {
    if (got != want || strcmp(fluid2d_lasterror(), says) != 0) {
        fprintf(stderr, "%s: %s '%s', want %s '%s'\n", what, fluid2d_statusname(got), fluid2d_lasterror(),
                fluid2d_statusname(want), says);
        ++failures;
    }
}

int main(void) {
    fluid2d_world* w = NULL;
    if (fluid2d_create(2, &w) != FLUID2D_OK) return 1;
    if (fluid2d_addblock(w, 100, 100, 10, 10, 6) != FLUID2D_OK || fluid2d_step(w) != FLUID2D_OK) return 1;
    /* 768 MiB of address space: the program, its threads and the small
     * world fit; 400 million particles (about 32 GB) do not. */
    const struct rlimit cap = {768u << 20, 768u << 20};
    if (setrlimit(RLIMIT_AS, &cap) != 0) {
        perror("setrlimit");
        return 1;
    }
    expect(fluid2d_addblock(w, 0, 0, 20000, 20000, 0.01), FLUID2D_ERROR_MEMORY, "fluid2d_addblock: out of memory",
           "a block beyond the cap");
    const char* broken = "the world ran out of memory in an earlier call; destroy it";
    char says[128];
    snprintf(says, sizeof says, "fluid2d_step: %s", broken);
    expect(fluid2d_step(w), FLUID2D_ERROR_BROKEN, says, "a frame after it");
    int32_t count = 0;
    snprintf(says, sizeof says, "fluid2d_count: %s", broken);
    expect(fluid2d_count(w, &count), FLUID2D_ERROR_BROKEN, says, "a reading after it");
    fluid2d_destroy(w);
    /* A new world still works beside the cap. */
    if (fluid2d_create(1, &w) != FLUID2D_OK || fluid2d_addblock(w, 100, 100, 10, 10, 6) != FLUID2D_OK ||
        fluid2d_step(w) != FLUID2D_OK) {
        fprintf(stderr, "a new world after the failure: %s\n", fluid2d_lasterror());
        ++failures;
    }
    fluid2d_destroy(w);
    return failures == 0 ? 0 : 1;
}
