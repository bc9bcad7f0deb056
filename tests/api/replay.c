/* A replay script run through libfluid2d alone, its output on standard
 * output: the same bytes as fluid2d-replay gives for the script.
 *   fluid2d-capi-replay [--lines] [--threads N] [SCRIPT]   (no SCRIPT: standard input)
 * --lines hands the script to fluid2d_command a line at a time, printing
 * the output after each, instead of to fluid2d_runscript whole. */
#include <fluid2d/fluid2d.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int flush(fluid2d_world* world) {
    const char* text = NULL;
    size_t length = 0;
    if (fluid2d_output(world, &text, &length) != FLUID2D_OK) return 0;
    if (fwrite(text, 1, length, stdout) != length) return 0;
    return fluid2d_clearoutput(world) == FLUID2D_OK;
}

static int fail(fluid2d_world* world, int status) {
    fflush(stdout);
    fprintf(stderr, "fluid2d-capi-replay: %s (%s)\n", fluid2d_lasterror(), fluid2d_statusname(status));
    fluid2d_destroy(world);
    return 2;
}

int main(int argc, char** argv) {
    int lines = 0, threads = 0;
    const char* path = NULL;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--lines") == 0)
            lines = 1;
        else if (strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            threads = atoi(argv[++i]);
        else
            path = argv[i];
    }
    FILE* in = path != NULL ? fopen(path, "rb") : stdin;
    if (in == NULL) {
        perror(path);
        return 2;
    }
    size_t size = 0, room = 1 << 16;
    char* text = malloc(room);
    for (size_t got; text != NULL && (got = fread(text + size, 1, room - size, in)) > 0;) {
        size += got;
        if (size == room) text = realloc(text, room *= 2);
    }
    if (in != stdin) fclose(in);
    if (text == NULL) return 3;

    fluid2d_world* world = NULL;
    int status = fluid2d_create(threads, &world);
    if (status != FLUID2D_OK) return fail(world, status);
    if (!lines) {
        status = fluid2d_runscript(world, text, size);
        if (status >= FLUID2D_ERROR_ARGUMENT) return fail(world, status);
    } else {
        text[size] = '\0';
        for (char* line = text; line < text + size;) {
            char* end = strchr(line, '\n');
            if (end == NULL) end = text + size;
            *end = '\0';
            if (end > line && end[-1] == '\r') end[-1] = '\0';
            status = fluid2d_command(world, line);
            if (status >= FLUID2D_ERROR_ARGUMENT) return fail(world, status);
            if (!flush(world)) return fail(world, FLUID2D_ERROR_WRITE);
            if (status == FLUID2D_ESCAPED) break;
            line = end + 1;
        }
    }
    if (!flush(world)) return fail(world, FLUID2D_ERROR_WRITE);
    fluid2d_destroy(world);
    free(text);
    return fflush(stdout) == 0 ? 0 : 2;
}
