/*
 * Turns a command into one script line by walking its row of the command table, so no op has code
 * of its own here. optionalset decides whether the line stops after the required values or runs to
 * the row's end, and valuetext prints each value through the member pointer the row holds. A new
 * kind of value needs a case in valuetext.
 */
#include "script/writer.h"

#include "arith/numbertext.h"

namespace fluid::script {

namespace {

// Whether `c` holds a value of the optional group: one given, or one that
// differs from a command's default.
bool optionalset(const commanddef& d, const command& c) {
    const command blank;
    for (std::size_t i = d.required; i < d.count; ++i) {
        const value& v = d.values[i];
        // A given flag decides alone, so a value that was spelled out counts even when it equals
        // the default.
        if (v.given != nullptr) {
            if (c.*v.given) return true;
        } else if ((v.single != nullptr && c.*v.single != blank.*v.single) ||
                   (v.exact != nullptr && c.*v.exact != blank.*v.exact) ||
                   (v.whole != nullptr && c.*v.whole != blank.*v.whole) ||
                   (v.text != nullptr && c.*v.text != blank.*v.text)) {
            return true;
        }
    }
    return false;
}

std::string valuetext(const value& v, const command& c) {
    switch (v.what) {
        case value::kind::coord:
        case value::kind::setting:
            // A float widens to double without loss, and hexadecimal digits state a binary value
            // exactly.
            return numbertext("%a", v.single != nullptr ? static_cast<double>(c.*v.single) : c.*v.exact);
        case value::kind::integer:
            return std::to_string(c.*v.whole);
        case value::kind::keyname:
            return keyword(c.*v.which);
        case value::kind::word:
            return v.name;
        case value::kind::format:
            return v.known;
        case value::kind::file:
            return c.*v.text;
        case value::kind::viewname:
            return viewname(c.*v.shown);
    }
    return "";
}

}  // namespace

std::string writeline(const command& c) {
    const commanddef& d = definition(c.what);
    // The optional values go out all or none: with 2 required of 4, setting only the fourth writes
    // all four, the third at its default.
    const std::size_t written = optionalset(d, c) ? d.count : d.required;
    std::string text = d.name;
    for (std::size_t i = 0; i < written; ++i) text += " " + valuetext(d.values[i], c);
    return text;
}

}  // namespace fluid::script
