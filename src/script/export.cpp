/*
 * Turns the particles of selected frames into VTK files or rows of one CSV table. An exporter's
 * frame method decides whether a frame is due, then either builds a whole VTK file in memory and
 * rewrites the series index, or appends rows to a CSV stream that stays open between frames. Both
 * formats write to a temporary file first and rename it on success, VTK once per file and CSV once
 * in finish. The CSV stream therefore has one owner at a time, and finish or the destructor must
 * run before the table appears at its path.
 */
#include "script/export.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/system.h"

namespace fluid::script {

namespace {

// Legacy VTK's binary values are big-endian.
void putbig(std::string& out, std::uint32_t bits) {
    // Shifting the value instead of copying its memory gives the same bytes on every host: 1.0f
    // has the bits 0x3F800000 and goes out as 3F 80 00 00.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((bits >> shift) & 0xFFu));
}
void putfloat(std::string& out, float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    putbig(out, bits);
}
void putint(std::string& out, std::int32_t v) { putbig(out, static_cast<std::uint32_t>(v)); }

// One scalar field a particle, its header first.
template <typename field>
void scalars(std::string& out, const world& w, const char* name, const char* type, field value) {
    out += std::string("SCALARS ") + name + " " + type + " 1\nLOOKUP_TABLE default\n";
    // lastpoint is an index, not a count, so the loop includes it; at -1 there are no particles
    // and only the header is written.
    for (std::int32_t i = 0; i <= w.lastpoint; ++i) value(out, w.allpoints[i]);
    out += "\n";
}

std::string joined(const std::string& folder, const std::string& name) {
    // The emptiness test must come first, since back() on an empty string is undefined.
    if (!folder.empty() && std::strchr(platform::pathseparators, folder.back()) != nullptr) return folder + name;
    return folder + "/" + name;
}

// `text` as the whole of the file at `path`, written beside it and moved
// there in one step.
bool writewhole(const std::string& path, const std::string& text, std::string& why) {
    std::string temp;
    int error = 0;
    std::FILE* file = platform::createbeside(path, temp, error);
    if (file == nullptr) {
        why = "cannot write " + path + ": " + std::strerror(error);
        return false;
    }
    errno = 0;
    // Flushing here brings out errors of buffered data while errno can still be read, before
    // fclose may change it.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    error = errno != 0 ? errno : EIO;
    const bool closed = std::fclose(file) == 0;
    // A close error counts only when the write succeeded, so the message gives the first failure;
    // EIO stands in when errno was left at 0.
    if (!closed && written) error = errno != 0 ? errno : EIO;
    if (written && closed && platform::replacefile(temp, path, error)) return true;
    std::remove(temp.c_str());
    why = "cannot write " + path + ": " + std::strerror(error);
    return false;
}

}  // namespace

// The width pads but never cuts: frame 1234567 gives frame_1234567.vtk, and the buffer has room
// for any 64-bit number.
std::string vtkname(std::int64_t frame) {
    char name[40];
    std::snprintf(name, sizeof name, "frame_%06lld.vtk", static_cast<long long>(frame));
    return name;
}

// An interval of zero or less becomes 1, which keeps the remainder in frame from dividing by zero.
exporter::exporter(format kind, std::string path, std::int32_t every, std::int64_t framesdone)
    : kind_(kind), path_(std::move(path)), every_(every > 0 ? every : 1), start_(framesdone) {}

exporter::exporter(exporter&& other) noexcept
    : kind_(other.kind_), path_(std::move(other.path_)), every_(other.every_), start_(other.start_),
      written_(std::move(other.written_)), csv_(other.csv_), csvtemp_(std::move(other.csvtemp_)) {
    // Copying a FILE pointer does not clear the source; without this both destructors would finish
    // and close the same stream.
    other.csv_ = nullptr;
}

// An export not finished by then finishes as its owner goes (the window's
// player, a library's world), as well as it can.
exporter::~exporter() {
    std::string why;
    // A destructor has no way to report failure, so the reason is dropped; callers who need it
    // call finish themselves.
    if (csv_ != nullptr) finish(why);
}

bool exporter::frame(const world& w, std::int64_t framesdone, std::string& why) {
    // Frames count from the export's start: begun at 12 with an interval of 5, it writes 17, 22,
    // 27.
    if ((framesdone - start_) % every_ != 0) return true;
    if (kind_ == format::csv) return appendcsv(w, framesdone, why);
    // The index is rewritten after each frame's file, so it lists the frames so far even if the
    // run stops early.
    return writevtk(w, framesdone, why) && writeseries(why);
}

// POINTS with one vertex each, so that ParaView draws them, and the dump's
// fields as POINT_DATA.
bool exporter::writevtk(const world& w, std::int64_t frame, std::string& why) {
    const std::int32_t n = w.lastpoint + 1;
    std::string out = "# vtk DataFile Version 3.0\nfluid2d frame " + std::to_string(frame) +
                      "\nBINARY\nDATASET POLYDATA\nPOINTS " + std::to_string(n) + " float\n";
    // Each particle takes 56 bytes: 12 for position, 8 for its vertex, 12 for velocity and 24 for
    // the six scalars. The reserve covers that with room for the headers.
    out.reserve(out.size() + static_cast<std::size_t>(n) * 80 + 512);
    for (std::int32_t i = 0; i < n; ++i) {
        const point& p = w.allpoints[i];
        putfloat(out, p.x);
        putfloat(out, p.y);
        putfloat(out, 0.0f);
    }
    // The second number counts the integers that follow, two per vertex (a length of 1 and the
    // point's index), so 3 particles give "3 6". It is computed in 64 bits because doubling a
    // 32-bit count could overflow.
    out += "\nVERTICES " + std::to_string(n) + " " + std::to_string(2 * static_cast<std::int64_t>(n)) + "\n";
    for (std::int32_t i = 0; i < n; ++i) {
        putint(out, 1);
        putint(out, i);
    }
    out += "\nPOINT_DATA " + std::to_string(n) + "\nVECTORS velocity float\n";
    for (std::int32_t i = 0; i < n; ++i) {
        const point& p = w.allpoints[i];
        putfloat(out, p.vx);
        putfloat(out, p.vy);
        putfloat(out, 0.0f);
    }
    out += "\n";
    scalars(out, w, "density", "float", [](std::string& o, const point& p) { putfloat(o, p.rho); });
    scalars(out, w, "near_density", "float", [](std::string& o, const point& p) { putfloat(o, p.rho_near); });
    scalars(out, w, "pressure", "float", [](std::string& o, const point& p) { putfloat(o, p.press); });
    scalars(out, w, "near_pressure", "float", [](std::string& o, const point& p) { putfloat(o, p.press_near); });
    scalars(out, w, "neighbours", "int", [](std::string& o, const point& p) { putint(o, p.neighborcnt); });
    scalars(out, w, "id", "int", [](std::string& o, const point& p) { putint(o, p.ID); });
    if (!writewhole(joined(path_, vtkname(frame)), out, why)) return false;
    // Recorded only once the file is in place, so the index never names a file that failed to be
    // written.
    written_.push_back(frame);
    return true;
}

// The series ParaView opens as one data set in time: each file with its
// frame as the time.
bool exporter::writeseries(std::string& why) {
    std::string out = "<?xml version=\"1.0\"?>\n<VTKFile type=\"Collection\" version=\"0.1\">\n  <Collection>\n";
    for (const std::int64_t frame : written_)
        out += "    <DataSet timestep=\"" + std::to_string(frame) + "\" part=\"0\" file=\"" + vtkname(frame) + "\"/>\n";
    out += "  </Collection>\n</VTKFile>\n";
    return writewhole(joined(path_, "frames.pvd"), out, why);
}

// The table grows under its own name and goes to its place at the end.
bool exporter::appendcsv(const world& w, std::int64_t frame, std::string& why) {
    int error = 0;
    // The stream opens at the first frame due, so an export that reaches none creates no file.
    if (csv_ == nullptr) {
        csv_ = platform::createbeside(path_, csvtemp_, error);
        if (csv_ == nullptr) {
            why = "cannot write " + path_ + ": " + std::strerror(error);
            return false;
        }
        std::fputs("frame,id,x,y,vx,vy,density,near_density,pressure,near_pressure,neighbours\n", csv_);
    }
    errno = 0;
    // Nine significant digits give back every float exactly.
    for (std::int32_t i = 0; i <= w.lastpoint; ++i) {
        const point& p = w.allpoints[i];
        std::fprintf(csv_, "%lld,%d,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%d\n", static_cast<long long>(frame), p.ID,
                     static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.vx),
                     static_cast<double>(p.vy), static_cast<double>(p.rho), static_cast<double>(p.rho_near),
                     static_cast<double>(p.press), static_cast<double>(p.press_near), p.neighborcnt);
    }
    // The stream's error flag stays set once raised, so one test covers the header and all the
    // rows.
    if (std::ferror(csv_) == 0) return true;
    why = "cannot write " + path_ + ": " + std::strerror(errno != 0 ? errno : EIO);
    std::fclose(csv_);
    csv_ = nullptr;
    std::remove(csvtemp_.c_str());
    return false;
}

bool exporter::finish(std::string& why) {
    if (csv_ == nullptr) return true;
    errno = 0;
    const bool flushed = std::fflush(csv_) == 0 && std::ferror(csv_) == 0;
    int error = errno != 0 ? errno : EIO;
    const bool closed = std::fclose(csv_) == 0;
    if (!closed && flushed) error = errno != 0 ? errno : EIO;
    // The stream is unusable after fclose even if that failed; clearing the pointer makes a second
    // finish, or the destructor, do nothing.
    csv_ = nullptr;
    if (flushed && closed && platform::replacefile(csvtemp_, path_, error)) return true;
    std::remove(csvtemp_.c_str());
    why = "cannot write " + path_ + ": " + std::strerror(error);
    return false;
}

}  // namespace fluid::script
