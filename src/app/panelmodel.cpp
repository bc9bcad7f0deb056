/*
 * Turns a snapshot of figures into two panels from one set of constant tables: strings and lists
 * for the window, hand-built JSON for the page. Input comes back as positions or ids, which the
 * same tables turn into requests or new parameters. Row order is therefore part of the contract: a
 * button's place is its bit, and a preset's or slider's place is its index. Nothing is kept
 * between calls, so the caller holds the figures and the parameters and passes them in each time.
 */
#include "app/panelmodel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "script/scenes.h"

namespace fluid::app {

namespace {

constexpr const char* phasenames[phasecount] = {"pour", "integrate", "search", "report", "relax"};
// Pouring is left out, so the step's total and the indented lines under it cover the same phases
// and add up.
constexpr phase stepphases[] = {phase::integrate, phase::search, phase::report, phase::relax};

// `form` must hold exactly one conversion, and that for a double, which is why callers cast their
// integers first. Text past 95 characters is cut.
std::string format(const char* form, double value) {
    char text[96];
    std::snprintf(text, sizeof text, form, value);
    return text;
}

// The window's figures line up in two columns: a label, then its value.
std::string windowline(const char* label, const std::string& value) {
    char text[32];
    std::snprintf(text, sizeof text, "%-12s", label);
    return text + value;
}

// Goes through fixed rather than format, so that the page's texts round ties as the page's own
// script does.
std::string ms(double value) { return fixed(value, 2); }

// Both panels show the rows in this order. A window function may append several lines, while a
// page function returns one text, so the step row has five lines in the window and a single total
// on the page.
const figurerow figuretable[] = {
    {"particles", "particles",
     [](const panelfigures& f, std::vector<std::string>& lines) {
         lines.push_back(windowline("particles", format("%.0f", static_cast<double>(f.particles))));
     },
     [](const panelfigures& f) { return grouped(f.particles) + (f.paused ? " (paused)" : ""); }},
    {"fps", "frames a second",
     [](const panelfigures& f, std::vector<std::string>& lines) {
         lines.push_back(windowline("frames/s", format("%.1f", f.fps)));
     },
     [](const panelfigures& f) { return fixed(f.fps, 1); }},
    // The window lists the step's phases under it, the page on a row of
    // their own with the pouring first.
    {"step", "step",
     [](const panelfigures& f, std::vector<std::string>& lines) {
         lines.push_back(windowline("step", format("%6.2f ms", f.stepms())));
         for (const phase p : stepphases) {
             // Two spaces and a name padded to ten make twelve characters, the width windowline
             // gives its labels, so the phases' values stand in the same column as the step's.
             char label[32];
             std::snprintf(label, sizeof label, "  %-10s", phasename(p));
             lines.push_back(label + format("%6.2f ms", f.phasems(p)));
         }
     },
     [](const panelfigures& f) { return ms(f.stepms()) + " ms"; }},
    {"phases", "phases",
     [](const panelfigures& f, std::vector<std::string>& lines) {
         lines.push_back(windowline("pour", format("%6.2f ms", f.phasems(phase::pour))));
     },
     [](const panelfigures& f) {
         std::string text;
         // The separator is not ASCII. It passes through quoted unchanged, because bytes from 0x80
         // up are neither escaped nor taken for control characters.
         for (int p = 0; p < phasecount; ++p)
             text += std::string(p == 0 ? "" : " · ") + phasenames[p] + " " + ms(f.ms[p]);
         return text + " ms";
     }},
    {"path", "arithmetic",
     [](const panelfigures& f, std::vector<std::string>& lines) {
         lines.push_back(windowline("arithmetic", std::string(f.arithmetic) + ", search " + f.searchpath));
     },
     [](const panelfigures& f) { return std::string(f.arithmetic) + ", search " + f.searchpath; }},
    {"threads", "threads",
     [](const panelfigures& f, std::vector<std::string>& lines) {
         lines.push_back(windowline("threads", format("%.0f", static_cast<double>(f.threads))));
     },
     [](const panelfigures& f) { return std::to_string(f.threads); }},
};

// The two null columns mean different things: a null pageterm keeps the row off the page, while a
// null pagekey on a listed row is sent as a JSON null. The mouse rows are of the second kind.
const control controltable[] = {
    {"A", "pour at the pointer", "A", " held", "pours particles at the pointer"},
    {"left", "pull towards the pointer", nullptr, "left button", "pulls the fluid towards the pointer"},
    {"right", "swirl around the pointer", nullptr, "right button", "swirls it around the pointer"},
    {"space", "print a report", "space", "", "the neighbour search's report, below"},
    {"P", "pause / resume", "P", "", "pauses and resumes"},
    {"N", "one step while paused", "N", "", "one step while paused"},
    {"R", "restart", "R", "", "restarts: one particle, as at the start"},
    {"V", "next view", "V", "", "steps through the views"},
    // The window's panel alone (the page's menus are its own).
    {"[ / ]", "scene before / after", nullptr, nullptr, ""},
    {"Ctrl+S", "save the session", nullptr, nullptr, ""},
    // The page shows everything at once: nothing to hide.
    {"F1", "hide / show this panel", nullptr, nullptr, ""},
    {"Escape", "quit", "Esc", "", "stops the simulation"},
};

// The order fixes the bits that requested(unsigned) reads: pause 0, step 1, restart 2. The
// window's export button comes after the table and takes bit 3, so a row added here moves it
// along.
const buttonrow buttontable[] = {
    {"pause", "Pause", "Resume", "P", false, &panelrequests::pause},
    {"step", "Step", "Step", "N", true, &panelrequests::step},
    {"restart", "Restart", "Restart", "R", false, &panelrequests::restart},
};

// The count comes from the array's type. The result only points into the table, which lives as
// long as the program, so it can be copied and kept.
template <typename row, std::size_t n>
rows<row> all(const row (&table)[n]) {
    return {table, n};
}

// A JSON string: the texts here are the program's own, and the report's
// lines are printable ASCII, but a quote or a backslash would end it early.
std::string quoted(const std::string& text) {
    std::string q = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            q += escape;
        } else {
            q += c;
        }
    }
    return q + '"';
}

// Every double back as the same number in the page's script.
std::string number(double value) { return format("%.17g", value); }

const char* buttonname(const buttonrow& b, bool paused) { return paused ? b.paused : b.running; }

// Starts from the defaults and overwrites only the named fields, so a preset also puts back
// whatever the user had moved before.
parameters with(std::initializer_list<std::pair<float parameters::*, float>> values) {
    parameters ps;
    for (const auto& v : values) ps.*v.first = v.second;
    return ps;
}

// Water is the model as it is; honey the most viscous the ranges allow;
// jelly soft and springy: low stiffnesses, a little linear viscosity;
// zero gravity water that floats.
const preset presettable[] = {
    {"water", "water", parameters()},
    {"honey", "honey", with({{&parameters::sigma, 0.2f}, {&parameters::beta, 0.05f}})},
    {"jelly", "jelly",
     with({{&parameters::stiffness, 0.004f}, {&parameters::nearstiffness, 0.05f}, {&parameters::sigma, 0.1f}})},
    {"zerogravity", "zero gravity", with({{&parameters::gravityy, 0.0f}})},
};

// The slider's text: the parameter's name and range.
std::string sliderlabel(const parameterdef& d) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %g..%g", d.name, static_cast<double>(d.low), static_cast<double>(d.high));
    return text;
}

}  // namespace

const char* phasename(phase p) { return phasenames[static_cast<int>(p)]; }

double panelfigures::stepms() const {
    double sum = 0;
    for (const phase p : stepphases) sum += phasems(p);
    return sum;
}

rows<figurerow> figurerows() { return all(figuretable); }
rows<control> controls() { return all(controltable); }
rows<buttonrow> buttons() { return all(buttontable); }
rows<preset> presets() { return all(presettable); }

// A valid preset index wins over any slider in the same change, and an index outside its table
// gives `now` back. The result is either a set that valid accepts or `now` untouched.
parameters changedparameters(const parameters& now, const panelchange& c) {
    if (c.preset >= 0 && static_cast<std::size_t>(c.preset) < sizeof presettable / sizeof presettable[0])
        return presettable[c.preset].values;
    if (c.slider < 0 || static_cast<std::size_t>(c.slider) >= parametercount) return now;
    const parameterdef& d = parametertable[c.slider];
    parameters next = now;
    const float v = c.reset ? parameters().*d.field : c.value;
    // The finite test has to come before the clamp: fmax passes over a NaN and would return the
    // low end, moving the slider instead of leaving the field as it was.
    next.*d.field = std::isfinite(v) ? std::fmin(std::fmax(v, d.low), d.high) : now.*d.field;
    // Gravity too long: the other component shortened to what the length
    // leaves it, then by an ulp at a time while the rounding says too long.
    if (!valid(next) && (d.which == parameter::gravityx || d.which == parameter::gravityy)) {
        // The component the user moved is kept and the other gives way. Were the limit 5 and the
        // moved one 4, the other would become sqrt(25 - 16) = 3 with its old sign. The inner fmax
        // keeps the root's argument from going below zero.
        const double moved = next.*d.field, most = gravitylength;
        float& other = d.which == parameter::gravityx ? next.gravityy : next.gravityx;
        other = std::copysign(static_cast<float>(std::sqrt(std::fmax(most * most - moved * moved, 0.0))), other);
        // Rounding to float can leave the length just over the limit, so the other component steps
        // towards zero, at most eight times. If that is not enough, the return below falls back to
        // `now`.
        for (int n = 0; n < 8 && !valid(next); ++n) other = std::nextafter(other, 0.0f);
    }
    return valid(next) ? next : now;
}

panelview windowview(const panelfigures& f) {
    panelview v;
    // Only the title says "paused": the figures keep their place.
    v.title = f.paused ? "fluid2d: paused" : "fluid2d";
    for (const figurerow& r : figuretable) r.window(f, v.figures);
    // A button's text is its name for the current state and its key, such as "Resume (P)". The
    // flag beside it is false only for a button of use while paused, when the fluid runs.
    for (const buttonrow& b : buttontable)
        v.buttons.push_back({std::string(buttonname(b, f.paused)) + " (" + b.key + ")", !b.whilepaused || f.paused});
    // Must stay directly after the table's buttons, since requested(unsigned) looks for the export
    // at the first bit past them.
    v.buttons.push_back({f.exporting ? "Stop" : "Export", true});
    // Pushed in the table's order, because changedparameters uses the slider's index to look up
    // the same table.
    for (const parameterdef& d : parametertable)
        v.sliders.push_back({sliderlabel(d), f.params.*d.field, d.low, d.high});
    for (const preset& p : presettable) v.presets.push_back(p.name);
    v.reporthead = "Last report (space):";
    v.report = f.report;
    // The placeholder goes into the view's copy, so the figures' own report stays empty.
    if (v.report.empty()) v.report.push_back("  none yet");
    for (const control& c : controltable) {
        char key[32];
        std::snprintf(key, sizeof key, "%-11s", c.key);
        v.controls.push_back(key + std::string(c.does));
    }
    return v;
}

// Appends to the view names already in `v`, so it belongs once on each fresh view. For a view
// without a legend the legend's fields are left as they were.
void viewmenu(panelview& v, view shown, const world& w) {
    for (int i = 0; i < viewcount; ++i) v.views.emplace_back(viewname(static_cast<view>(i)));
    v.view = static_cast<int>(shown);
    if (!haslegend(shown)) return;
    const legend l = legendof(w, shown);
    v.legendtitle = std::string(l.quantity) + " (" + l.unit + ")";
    v.legendlo = legendnumber(l.lo);
    v.legendhi = legendnumber(l.hi);
}

std::string pageview(view shown, const world& w) {
    std::string json = "{\"view\":" + quoted(viewname(shown)) + ",\"views\":[";
    for (int i = 0; i < viewcount; ++i) json += (i == 0 ? "" : ",") + quoted(viewname(static_cast<view>(i)));
    json += "],\"legend\":";
    // This return closes the outer object itself. The one at the end closes the colour array, the
    // legend and the outer object.
    if (!haslegend(shown)) return json + "null}";
    const legend l = legendof(w, shown);
    json += "{\"quantity\":" + quoted(l.quantity) + ",\"unit\":" + quoted(l.unit) + ",\"lo\":" + number(l.lo) +
            ",\"hi\":" + number(l.hi) + ",\"lotext\":" + quoted(legendnumber(l.lo)) +
            ",\"hitext\":" + quoted(legendnumber(l.hi)) + ",\"colours\":[";
    // Steps of 15 hit both ends of the map, as 255 is 17 times 15, which gives 18 colours from 0
    // to 255.
    for (int i = 0; i < 256; i += 15) {
        const std::uint8_t* c = mapcolour(i);
        char hex[16];
        std::snprintf(hex, sizeof hex, "\"#%02x%02x%02x\"", c[0], c[1], c[2]);
        json += (i == 0 ? "" : ",") + std::string(hex);
    }
    return json + "]}}";
}

// Several bits may be set at once: 9, binary 1001, asks for pause and export. Bits beyond the
// export's are ignored.
panelrequests requested(unsigned pressed) {
    panelrequests asked;
    constexpr std::size_t rows = sizeof buttontable / sizeof buttontable[0];
    for (std::size_t i = 0; i < rows; ++i)
        if ((pressed >> i & 1u) != 0) asked.*buttontable[i].asks = true;
    if ((pressed >> rows & 1u) != 0) asked.exporting = true;
    return asked;
}

// Only sets flags and never clears one, so several clicks can be gathered into the same `asked`
// before it is carried out.
void requested(const std::string& id, panelrequests& asked) {
    for (const buttonrow& b : buttontable)
        if (id == b.id) asked.*b.asks = true;
}

// Sends figures both as bare numbers under their own names and as finished texts in the rows. The
// parameters go as a plain array, matched to the sliders of pageparameters by position alone.
std::string pageupdate(const panelfigures& f) {
    std::string json = "{\"particles\":" + std::to_string(f.particles) + ",\"fps\":" + number(f.fps) +
                       ",\"stepMs\":" + number(f.stepms());
    for (int p = 0; p < phasecount; ++p) json += ",\"" + std::string(phasenames[p]) + "Ms\":" + number(f.ms[p]);
    json += ",\"arithmetic\":" + quoted(f.arithmetic) + ",\"searchPath\":" + quoted(f.searchpath) +
            ",\"threads\":" + std::to_string(f.threads) + ",\"paused\":" + (f.paused ? "true" : "false");
    json += ",\"params\":[";
    // The loop has no index, so an element's address tells whether it is the first, which takes no
    // comma.
    for (const parameterdef& d : parametertable)
        json += std::string(&d == parametertable ? "" : ",") + number(f.params.*d.field);
    json += "]";
    json += ",\"rows\":[";
    for (const figurerow& r : figuretable)
        json += std::string(&r == figuretable ? "" : ",") + "{\"id\":" + quoted(r.id) + ",\"term\":" + quoted(r.term) +
                ",\"text\":" + quoted(r.page(f)) + "}";
    json += "],\"buttons\":[";
    for (const buttonrow& b : buttontable)
        json += std::string(&b == buttontable ? "" : ",") + "{\"id\":" + quoted(b.id) +
                ",\"text\":" + quoted(buttonname(b, f.paused)) + "}";
    return json + "]}";
}

std::string pagecontrols() {
    std::string json = "[";
    for (const control& c : controltable) {
        if (c.pageterm == nullptr) continue;
        // Rows may be skipped, so the comma depends on what has been written so far: a length
        // above one means an entry already follows the bracket.
        if (json.size() > 1) json += ',';
        json += "{\"key\":" + (c.pagekey ? quoted(c.pagekey) : std::string("null")) + ",\"term\":" + quoted(c.pageterm) +
                ",\"does\":" + quoted(c.pagedoes) + "}";
    }
    return json + "]";
}

std::string pageparameters() {
    std::string json = "{\"sliders\":[";
    // The same default values that changedparameters returns to on a reset.
    const parameters defaults;
    for (const parameterdef& d : parametertable)
        json += std::string(&d == parametertable ? "" : ",") + "{\"name\":" + quoted(d.name) +
                ",\"low\":" + number(d.low) + ",\"high\":" + number(d.high) +
                ",\"default\":" + number(defaults.*d.field) + "}";
    json += "],\"presets\":[";
    for (const preset& p : presettable)
        json += std::string(&p == presettable ? "" : ",") + "{\"id\":" + quoted(p.id) +
                ",\"name\":" + quoted(p.name) + "}";
    return json + "]}";
}

std::string pagescenes() {
    std::string json = "[";
    for (std::size_t i = 0; i < script::builtinscenecount; ++i)
        json += std::string(i == 0 ? "" : ",") + "{\"name\":" + quoted(script::builtinscenes[i].name) +
                ",\"about\":" + quoted(script::builtinscenes[i].about) + "}";
    return json + "]";
}

std::string fixed(double value, int digits) {
    // printf rounds a tie to even, the page's script away from zero: a tie
    // is a value whose digits past the last shown are a 5 alone.
    char exact[700];
    // A tie at `digits` decimals ends one digit later, so 340 decimals show it exactly as long as
    // `digits` is below 340. The largest double has 309 digits before the point, which with the
    // point, the decimals and the terminator makes 651 characters.
    std::snprintf(exact, sizeof exact, "%.340f", std::fabs(value));
    const char* point = std::strchr(exact, '.');
    const char* rest = point + 1 + digits;
    bool tie = *rest == '5';
    for (const char* c = rest + 1; tie && *c != '\0'; ++c) tie = *c == '0';
    // One step away from zero breaks the tie. For 0.125 and two digits, what is left after "12" is
    // a 5 and zeros, so the value moves just above 0.125 and prints as 0.13, where printf alone
    // may give 0.12.
    if (tie) value = std::nextafter(value, value < 0 ? -HUGE_VAL : HUGE_VAL);
    char text[700];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

std::string grouped(std::int64_t n) {
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 has six
        // left at index 1 and three at index 4, giving 1,234,567. The test on i stops a leading
        // comma in 123456, and the sign is added last so that it is not counted.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return n < 0 ? "-" + text : text;
}

}  // namespace fluid::app
