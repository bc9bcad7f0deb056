#include "render/picture.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/system.h"
#include "render/colour.h"
#include "render/obstacles.h"

namespace fluid {

namespace {

// Mesa rasterises in fixed point with 8 fractional bits: 1/256 pixel.
constexpr int subpixel = 256;

// A vertex's window coordinates as OpenGL forms them, in single precision:
// the projection glOrtho(0, 1024, 768, 0, -1, 1) gives x_clip = x*(2/1024) - 1
// and y_clip = y*(2/-768) + 1 (the other terms are zero), and the viewport
// maps clip coordinates to window ones by x_w = x_clip*512 + 512 and
// y_w = y_clip*384 + 384, with y_w growing upwards. 2/-768 is not a power of
// two, so y_w is 768 - y only up to rounding, and that rounding can decide a
// pixel; x_w is x except where x*(2/1024) - 1 rounds.
struct windowpos {
    float x, y;
};

windowpos towindow(float x, float y) {
    const float sx = static_cast<float>(2.0 / picture::width);
    const float sy = static_cast<float>(2.0 / (0.0 - picture::height));
    const float halfw = picture::width / 2.0f;
    const float halfh = picture::height / 2.0f;
    const float cx = x * sx - 1.0f;
    const float cy = y * sy + 1.0f;
    return windowpos{cx * halfw + halfw, cy * halfh + halfh};
}

// A window coordinate in the rasteriser's fixed point, measured from the
// first pixel's centre: (v - 0.5) in 1/256 pixel, rounded to nearest even.
bool snap(float v, long& fixed) {
    const float s = (v - 0.5f) * static_cast<float>(subpixel);
    if (!(std::fabs(s) < 1.0e9f)) return false;  // far off the window, or not a number
    fixed = std::lrint(s);
    return true;
}

// Floor division by a positive divisor.
long floordiv(long a, long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

std::uint8_t colourbyte(float component) {
    // Clamp, then nearest of the 255 steps: the product rounded to single
    // precision, then to an integer with ties to even, as the pipeline's
    // conversion to 8 bits does.
    if (!(component > 0.0f)) return 0;
    if (component >= 1.0f) return 255;
    return static_cast<std::uint8_t>(std::lrint(component * 255.0f));
}

// A point sprite of side 5 covers the pixels whose centres lie in the square
// of side 5 around the point's snapped centre. A centre on the square's left
// or bottom edge (window rows grow upwards) is in, one on its right or top
// edge out. Measured in 1/256 pixel from the first pixel's centre, column c
// is covered when X - 640 <= 256c < X + 640, row r when Y - 640 <= 256r <
// Y + 640. The snapping puts a centre exactly on an edge whenever the
// position is within 1/512 pixel of a whole pixel, so the edges decide about
// one square in a hundred.
bool squareat(const point& p, long& column, long& row) {
    const long half = static_cast<long>(pointsize * subpixel) / 2;
    const windowpos at = towindow(p.x, p.y);
    long fx = 0, fy = 0;
    if (!snap(at.x, fx) || !snap(at.y, fy)) return false;
    column = floordiv(fx - half + subpixel - 1, subpixel);
    row = floordiv(fy - half + subpixel - 1, subpixel);
    return true;
}

namespace {

// Every square of `w` that reaches the window, clipped to it, in index
// order: fill(c0, c1, r0, r1, rgb) for columns c0 to c1 and window rows r0
// to r1 (from the bottom), inclusive.
template <class fill>
void eachsquare(const world& w, fill&& f) {
    const auto side = static_cast<long>(pointsize);
    const std::int32_t last = w.lastpoint;
    for (std::int32_t i = 0; i <= last; ++i) {
        const point& p = w.allpoints[i];
        long c0 = 0, r0 = 0;
        if (!squareat(p, c0, r0)) continue;
        long c1 = c0 + side - 1;
        long r1 = r0 + side - 1;
        if (c0 < 0) c0 = 0;
        if (r0 < 0) r0 = 0;
        if (c1 >= picture::width) c1 = picture::width - 1;
        if (r1 >= picture::height) r1 = picture::height - 1;
        if (c0 > c1 || r0 > r1) continue;
        const colour c = pointcolour(p);
        const std::uint8_t rgb[3] = {colourbyte(c.red), colourbyte(c.green), colourbyte(c.blue)};
        f(c0, c1, r0, r1, rgb);
    }
}

std::uint32_t windowword(const std::uint8_t rgb[3]) {
    return 0xff000000u | static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
}

}  // namespace

void drawobstaclesof(const world& w, picture& to) {
    if (w.obstacles.empty()) return;
    obstaclepixels shapes;
    const std::uint8_t grey[3] = {colourbyte(obstaclecolour.red), colourbyte(obstaclecolour.green),
                                  colourbyte(obstaclecolour.blue)};
    for (const std::int32_t at : shapes.of(w.obstacles))
        std::memcpy(to.rgb.data() + static_cast<std::size_t>(at) * 3, grey, 3);
}

void drawpicture(const world& w, picture& to) {
    std::fill(to.rgb.begin(), to.rgb.end(), std::uint8_t{0});
    drawobstaclesof(w, to);
    eachsquare(w, [&to](long c0, long c1, long r0, long r1, const std::uint8_t rgb[3]) {
        for (long r = r0; r <= r1; ++r) {
            // Window rows count from the bottom, the picture's from the top.
            std::uint8_t* row = to.rgb.data() + static_cast<std::size_t>(picture::height - 1 - r) * picture::width * 3;
            for (long col = c0; col <= c1; ++col) std::memcpy(row + col * 3, rgb, 3);
        }
    });
}

void drawwindowpixels(const world& w, obstaclepixels& shapes, std::vector<std::uint32_t>& to) {
    to.assign(static_cast<std::size_t>(picture::width) * picture::height, 0xff000000u);
    if (!w.obstacles.empty()) {
        const std::uint8_t grey[3] = {colourbyte(obstaclecolour.red), colourbyte(obstaclecolour.green),
                                      colourbyte(obstaclecolour.blue)};
        const std::uint32_t word = windowword(grey);
        for (const std::int32_t at : shapes.of(w.obstacles))
            to[static_cast<std::size_t>(picture::height - 1 - at / picture::width) * picture::width +
               static_cast<std::size_t>(at % picture::width)] = word;
    }
    eachsquare(w, [&to](long c0, long c1, long r0, long r1, const std::uint8_t rgb[3]) {
        const std::uint32_t word = windowword(rgb);
        for (long r = r0; r <= r1; ++r) {
            std::uint32_t* row = to.data() + static_cast<std::size_t>(r) * picture::width;
            std::fill(row + c0, row + c1 + 1, word);
        }
    });
}

namespace {

struct pngfailure {
    std::FILE* file = nullptr;
    std::string why;
};

void onpngerror(png_structp png, png_const_charp message) {
    // A failed write has said why already, in the system's words.
    auto* failure = static_cast<pngfailure*>(png_get_error_ptr(png));
    if (failure->why.empty()) failure->why = message != nullptr ? message : "libpng failed";
    png_longjmp(png, 1);
}

void onpngwarning(png_structp, png_const_charp) {}

// libpng's own writer says only "Write Error"; this one keeps the system's
// reason (a full disk, a quota) for the message.
void onpngwrite(png_structp png, png_bytep data, std::size_t size) {
    auto* failure = static_cast<pngfailure*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fwrite(data, 1, size, failure->file) == size) return;
    failure->why = std::strerror(errno != 0 ? errno : EIO);
    png_error(png, "write failed");
}

void onpngflush(png_structp png) {
    auto* failure = static_cast<pngfailure*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fflush(failure->file) == 0) return;
    failure->why = std::strerror(errno != 0 ? errno : EIO);
    png_error(png, "write failed");
}

// Everything libpng does happens here, apart from any C++ object with a
// destructor, since an error leaves by longjmp.
bool encode(const picture& pic, pngfailure& failure) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onpngerror, onpngwarning);
    if (png == nullptr) {
        failure.why = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        if (failure.why.empty()) failure.why = "out of memory";
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &failure, onpngwrite, onpngflush);
    png_set_IHDR(png, info, picture::width, picture::height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int r = 0; r < picture::height; ++r)
        png_write_row(png, pic.rgb.data() + static_cast<std::size_t>(r) * picture::width * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writepng(const picture& pic, const std::string& path, std::string& why) {
    std::string temp;
    int error = 0;
    std::FILE* file = platform::createbeside(path, temp, error);
    if (file == nullptr) {
        why = std::strerror(error);
        return false;
    }
    pngfailure failure;
    failure.file = file;
    bool ok = encode(pic, failure);
    if (!ok) why = failure.why;
    if (ok && std::fflush(file) != 0) {
        why = std::strerror(errno);
        ok = false;
    }
    if (std::fclose(file) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    if (ok && !platform::replacefile(temp, path, error)) {
        why = std::strerror(error);
        ok = false;
    }
    if (!ok) std::remove(temp.c_str());
    return ok;
}

}  // namespace fluid
