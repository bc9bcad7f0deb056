#include "tools/replay/progress.h"

#include <cmath>

#include "platform/system.h"

namespace fluid::replay {

namespace {

using namespace std::chrono_literals;

constexpr auto quietfor = 1s;        // a shorter run shows nothing
constexpr auto refreshevery = 250ms;
constexpr double smoothing = 0.5;    // weight of the newest measurement of the rate

// Hours, minutes and seconds, hours unbounded: "1157:24:10".
std::string duration(double seconds) {
    if (!(seconds < 1e12)) return "?";
    const auto whole = static_cast<std::int64_t>(std::ceil(seconds));
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                  static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
    return text;
}

}  // namespace

std::string progressline(std::int64_t done, std::int64_t all, std::int64_t particles, double rate) {
    char text[160];
    const char* unit = particles == 1 ? "particle" : "particles";
    if (rate > 0) {
        std::snprintf(text, sizeof text, "frame %lld of %lld, %lld %s, %.*f frames/s, %s left",
                      static_cast<long long>(done), static_cast<long long>(all), static_cast<long long>(particles),
                      unit, rate < 10 ? 1 : 0, rate, duration(static_cast<double>(all - done) / rate).c_str());
    } else {
        std::snprintf(text, sizeof text, "frame %lld of %lld, %lld %s", static_cast<long long>(done),
                      static_cast<long long>(all), static_cast<long long>(particles), unit);
    }
    return text;
}

progress::progress(std::FILE* to, std::int64_t all)
    : to_(to), all_(all), start_(clock::now()), last_(start_) {}

void progress::frame(const script::runstatus& status) {
    const clock::time_point now = clock::now();
    if (now - last_ < refreshevery || now - start_ < quietfor) return;
    const double seconds = std::chrono::duration<double>(now - last_).count();
    const double measured = static_cast<double>(status.framesdone - lastdone_) / seconds;
    rate_ = rate_ == 0 ? measured : smoothing * measured + (1 - smoothing) * rate_;
    last_ = now;
    lastdone_ = status.framesdone;
    show(progressline(status.framesdone, all_, status.particles, rate_));
}

// Rewrites the line in place: back to its start, the new text, blanks over
// what is left of the old one. Cut to the terminal's width, since a line
// that wraps could not be rewritten.
void progress::show(const std::string& text) {
    std::string line = text;
    const int columns = platform::terminalcolumns(to_);
    if (columns > 1 && line.size() >= static_cast<std::size_t>(columns)) line.resize(static_cast<std::size_t>(columns) - 1u);
    const std::size_t width = line.size();
    if (width < shown_) line.append(shown_ - width, ' ');
    line.insert(0, "\r");
    std::fwrite(line.data(), 1, line.size(), to_);
    std::fflush(to_);
    shown_ = width;
}

void progress::erase() {
    if (shown_ == 0) return;
    const std::string blank = "\r" + std::string(shown_, ' ') + "\r";
    std::fwrite(blank.data(), 1, blank.size(), to_);
    std::fflush(to_);
    shown_ = 0;
}

}  // namespace fluid::replay
