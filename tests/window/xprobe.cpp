// Test helper speaking to the X server directly, for what xdotool cannot do.
//   xprobe close WINDOW           ask the window to close, as a window manager would
//   xprobe hints WINDOW           print its min and max size hints
//   xprobe stats WINDOW PX PY R [X0 Y0 X1 Y1]
//                                 summarise the window's pixels, or those of
//                                 the rectangle from (X0, Y0) to (X1, Y1)
//                                 exclusive (see below)
//   xprobe find WINDOW R G B      the first pixel of that colour, by rows
//   xprobe decoy                  map a window of our own, print its id, wait
//   xprobe frames WINDOW SECONDS  count the frames shown in the window
//   xprobe save WINDOW FILE       keep the window's pixels in FILE
//   xprobe differ WINDOW FILE     compare the window's pixels with FILE's (see below)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <sys/select.h>
#include <unistd.h>

#include <ctime>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int usage() {
    std::fprintf(stderr, "usage: xprobe close|hints|stats|find|regions|blobs|decoy|frames|save|differ ...\n");
    return 2;
}

Window windowarg(const char* s) { return static_cast<Window>(std::strtoul(s, nullptr, 0)); }

int sendclose(Display* d, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    if (XSendEvent(d, w, False, NoEventMask, &ev) == 0) return 1;
    XSync(d, False);
    return 0;
}

int hints(Display* d, Window w) {
    XSizeHints* h = XAllocSizeHints();
    long supplied = 0;
    if (XGetWMNormalHints(d, w, h, &supplied) == 0) return 1;
    std::printf("min=%dx%d max=%dx%d\n", (h->flags & PMinSize) ? h->min_width : -1, (h->flags & PMinSize) ? h->min_height : -1,
                (h->flags & PMaxSize) ? h->max_width : -1, (h->flags & PMaxSize) ? h->max_height : -1);
    XFree(h);
    return 0;
}

// The window's pixels, or null.
XImage* grab(Display* d, Window w, int& width, int& height) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) == 0) return nullptr;
    width = a.width;
    height = a.height;
    return XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
}

void channels(const XImage* img, unsigned long p, int c[3]) {
    c[0] = static_cast<int>((p & img->red_mask) >> 16);
    c[1] = static_cast<int>((p & img->green_mask) >> 8);
    c[2] = static_cast<int>(p & img->blue_mask);
}

// lit: pixels that are not black; bbox of the lit pixels; the smallest and
// largest of each channel over them; near: lit pixels within R of (PX, PY).
int stats(Display* d, Window w, int px, int py, int r, int rx0, int ry0, int rx1, int ry1) {
    int width = 0, height = 0;
    XImage* img = grab(d, w, width, height);
    if (img == nullptr) return 1;
    if (rx1 < 0) {
        rx1 = width;
        ry1 = height;
    }
    long lit = 0, nearcount = 0;
    int minc[3] = {256, 256, 256}, maxc[3] = {-1, -1, -1};
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = ry0 < 0 ? 0 : ry0; y < height && y < ry1; ++y) {
        for (int x = rx0 < 0 ? 0 : rx0; x < width && x < rx1; ++x) {
            int c[3];
            channels(img, XGetPixel(img, x, y), c);
            if (c[0] == 0 && c[1] == 0 && c[2] == 0) continue;
            ++lit;
            for (int k = 0; k < 3; ++k) {
                if (c[k] < minc[k]) minc[k] = c[k];
                if (c[k] > maxc[k]) maxc[k] = c[k];
            }
            if (x < x0) x0 = x;
            if (y < y0) y0 = y;
            if (x > x1) x1 = x;
            if (y > y1) y1 = y;
            const long dx = x - px, dy = y - py;
            if (dx * dx + dy * dy <= static_cast<long>(r) * r) ++nearcount;
        }
    }
    std::printf("lit=%ld near=%ld x0=%d y0=%d x1=%d y1=%d minr=%d ming=%d minb=%d maxr=%d maxg=%d maxb=%d\n", lit, nearcount, x0, y0,
                x1, y1, minc[0], minc[1], minc[2], maxc[0], maxc[1], maxc[2]);
    XDestroyImage(img);
    return 0;
}

// Prints "x=X y=Y" for the first pixel of colour (R, G, B) row by row, or
// fails.
int find(Display* d, Window w, int r, int g, int b) {
    int width = 0, height = 0;
    XImage* img = grab(d, w, width, height);
    if (img == nullptr) return 1;
    int found = 1;
    for (int y = 0; y < height && found != 0; ++y) {
        for (int x = 0; x < width; ++x) {
            int c[3];
            channels(img, XGetPixel(img, x, y), c);
            if (c[0] == r && c[1] == g && c[2] == b) {
                std::printf("x=%d y=%d\n", x, y);
                found = 0;
                break;
            }
        }
    }
    XDestroyImage(img);
    return found;
}

// The connected regions (by edges, not corners) of the pixels of `img`
// in [RX0, RX1) x [RY0, RY1) that `in` takes, in the order of their first
// pixels by rows: each one's size and the mean of its pixels' positions.
struct region {
    long size = 0;
    double x = 0, y = 0;
};

template <typename pick>
std::vector<region> connected(XImage* img, int width, int height, int rx0, int ry0, int rx1, int ry1, pick in) {
    rx0 = rx0 < 0 ? 0 : rx0;
    ry0 = ry0 < 0 ? 0 : ry0;
    rx1 = rx1 > width ? width : rx1;
    ry1 = ry1 > height ? height : ry1;
    const int cols = rx1 > rx0 ? rx1 - rx0 : 0, rows = ry1 > ry0 ? ry1 - ry0 : 0;
    // 0: not taken, 1: taken and not yet reached, 2: reached.
    std::vector<unsigned char> mark(static_cast<std::size_t>(cols) * rows, 0);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            int c[3];
            channels(img, XGetPixel(img, rx0 + x, ry0 + y), c);
            if (in(c)) mark[static_cast<std::size_t>(y) * cols + x] = 1;
        }
    std::vector<region> found;
    std::vector<std::size_t> todo;
    for (std::size_t start = 0; start < mark.size(); ++start) {
        if (mark[start] != 1) continue;
        region r;
        mark[start] = 2;
        todo.assign(1, start);
        while (!todo.empty()) {
            const std::size_t at = todo.back();
            todo.pop_back();
            const int x = static_cast<int>(at % static_cast<std::size_t>(cols)), y = static_cast<int>(at / static_cast<std::size_t>(cols));
            ++r.size;
            r.x += rx0 + x;
            r.y += ry0 + y;
            const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= cols || ny[k] >= rows) continue;
                const std::size_t next = static_cast<std::size_t>(ny[k]) * cols + nx[k];
                if (mark[next] != 1) continue;
                mark[next] = 2;
                todo.push_back(next);
            }
        }
        r.x /= static_cast<double>(r.size);
        r.y /= static_cast<double>(r.size);
        found.push_back(r);
    }
    return found;
}

// The regions of lit pixels in the rectangle: "regions=N largest=PIXELS
// lit=PIXELS". A pool drawn as one body is one large region; as squares,
// hundreds.
int regions(Display* d, Window w, int rx0, int ry0, int rx1, int ry1) {
    int width = 0, height = 0;
    XImage* img = grab(d, w, width, height);
    if (img == nullptr) return 1;
    const auto lit = [](const int c[3]) { return c[0] != 0 || c[1] != 0 || c[2] != 0; };
    const std::vector<region> found = connected(img, width, height, rx0, ry0, rx1, ry1, lit);
    XDestroyImage(img);
    long largest = 0, all = 0;
    for (const region& r : found) {
        all += r.size;
        if (r.size > largest) largest = r.size;
    }
    std::printf("regions=%zu largest=%ld lit=%ld\n", found.size(), largest, all);
    return 0;
}

// The regions of exactly colour (R, G, B) of at least MIN pixels (and at
// most MAX, when given), a line each in the order of their first pixels by
// rows, "x=X y=Y size=N" with their centres: the panel's round choices,
// found whatever its width, and not the frames of its sliders.
int blobs(Display* d, Window w, int r, int g, int b, long least, long most) {
    int width = 0, height = 0;
    XImage* img = grab(d, w, width, height);
    if (img == nullptr) return 1;
    const auto same = [r, g, b](const int c[3]) { return c[0] == r && c[1] == g && c[2] == b; };
    const std::vector<region> found = connected(img, width, height, 0, 0, width, height, same);
    XDestroyImage(img);
    for (const region& f : found)
        if (f.size >= least && (most == 0 || f.size <= most)) std::printf("x=%.0f y=%.0f size=%ld\n", f.x, f.y, f.size);
    return 0;
}

// FILE: the width and height, then every pixel's red, green and blue by rows.
int save(Display* d, Window w, const char* path) {
    int width = 0, height = 0;
    XImage* img = grab(d, w, width, height);
    if (img == nullptr) return 1;
    std::FILE* f = std::fopen(path, "wb");
    bool good = f != nullptr && std::fprintf(f, "%d %d\n", width, height) > 0;
    for (int y = 0; y < height && good; ++y) {
        for (int x = 0; x < width && good; ++x) {
            int c[3];
            channels(img, XGetPixel(img, x, y), c);
            const unsigned char rgb[3] = {static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                                          static_cast<unsigned char>(c[2])};
            good = std::fwrite(rgb, 1, 3, f) == 3;
        }
    }
    if (f != nullptr && std::fclose(f) != 0) good = false;
    XDestroyImage(img);
    if (!good) std::fprintf(stderr, "xprobe: cannot write %s\n", path);
    return good ? 0 : 1;
}

// Prints how many pixels differ from those saved in FILE, and the smallest
// rectangle holding them, inclusive ("differ=0" and no rectangle when none).
int differ(Display* d, Window w, const char* path) {
    int width = 0, height = 0;
    XImage* img = grab(d, w, width, height);
    if (img == nullptr) return 1;
    std::FILE* f = std::fopen(path, "rb");
    int fw = 0, fh = 0;
    if (f == nullptr || std::fscanf(f, "%d %d", &fw, &fh) != 2 || std::fgetc(f) != '\n' || fw != width || fh != height) {
        std::fprintf(stderr, "xprobe: %s is not a picture of this window\n", path);
        if (f != nullptr) std::fclose(f);
        XDestroyImage(img);
        return 1;
    }
    long count = 0;
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    bool good = true;
    for (int y = 0; y < height && good; ++y) {
        for (int x = 0; x < width && good; ++x) {
            int c[3];
            channels(img, XGetPixel(img, x, y), c);
            unsigned char rgb[3];
            good = std::fread(rgb, 1, 3, f) == 3;
            if (!good || (c[0] == rgb[0] && c[1] == rgb[1] && c[2] == rgb[2])) continue;
            ++count;
            if (x < x0) x0 = x;
            if (y < y0) y0 = y;
            if (x > x1) x1 = x;
            if (y > y1) y1 = y;
        }
    }
    std::fclose(f);
    XDestroyImage(img);
    if (!good) {
        std::fprintf(stderr, "xprobe: %s ends early\n", path);
        return 1;
    }
    if (count == 0)
        std::printf("differ=0\n");
    else
        std::printf("differ=%ld x0=%d y0=%d x1=%d y1=%d\n", count, x0, y0, x1, y1);
    return 0;
}

int decoy(Display* d) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow(d, w);
    XSync(d, False);
    std::printf("%lu\n", static_cast<unsigned long>(w));
    std::fflush(stdout);
    for (;;) pause();
}

double seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Every presented frame puts the whole client area to the window, which the
// server reports as one damaged rectangle from the top-left corner. Prints
// the frames and their rate over the time given.
int frames(Display* d, Window w, double duration) {
    int eventbase = 0, errorbase = 0;
    if (XDamageQueryExtension(d, &eventbase, &errorbase) == 0) return 1;
    XDamageCreate(d, w, XDamageReportRawRectangles);
    XSync(d, False);
    long count = 0;
    const double start = seconds();
    double t = start;
    while (t - start < duration) {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != eventbase + XDamageNotify) continue;
            const auto* de = reinterpret_cast<const XDamageNotifyEvent*>(&e);
            if (de->area.x == 0 && de->area.y == 0) ++count;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(d), &fds);
        timeval tv{0, 2000};
        select(ConnectionNumber(d) + 1, &fds, nullptr, nullptr, &tv);
        t = seconds();
    }
    std::printf("frames=%ld fps=%.2f\n", count, static_cast<double>(count) / (t - start));
    return 0;
}

int run(Display* d, int argc, char** argv) {
    const char* cmd = argv[1];
    if (std::strcmp(cmd, "close") == 0 && argc == 3) return sendclose(d, windowarg(argv[2]));
    if (std::strcmp(cmd, "hints") == 0 && argc == 3) return hints(d, windowarg(argv[2]));
    if (std::strcmp(cmd, "stats") == 0 && argc == 6)
        return stats(d, windowarg(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), 0, 0, -1, -1);
    if (std::strcmp(cmd, "stats") == 0 && argc == 10)
        return stats(d, windowarg(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                     std::atoi(argv[7]), std::atoi(argv[8]), std::atoi(argv[9]));
    if (std::strcmp(cmd, "find") == 0 && argc == 6)
        return find(d, windowarg(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (std::strcmp(cmd, "decoy") == 0) return decoy(d);
    if (std::strcmp(cmd, "blobs") == 0 && (argc == 7 || argc == 8))
        return blobs(d, windowarg(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atol(argv[6]),
                     argc == 8 ? std::atol(argv[7]) : 0);
    if (std::strcmp(cmd, "regions") == 0 && argc == 7)
        return regions(d, windowarg(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    if (std::strcmp(cmd, "save") == 0 && argc == 4) return save(d, windowarg(argv[2]), argv[3]);
    if (std::strcmp(cmd, "differ") == 0 && argc == 4) return differ(d, windowarg(argv[2]), argv[3]);
    if (std::strcmp(cmd, "frames") == 0 && argc == 4) return frames(d, windowarg(argv[2]), std::atof(argv[3]));
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "xprobe: cannot open display\n");
        return 1;
    }
    const int status = run(d, argc, argv);
    XCloseDisplay(d);
    return status;
}
