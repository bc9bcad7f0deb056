/*
 * Checks and changes a parameter set by walking the table; both setters try the change on a copy,
 * which must pass valid before it replaces the original.
 */
#include "sim/parameters.h"

namespace fluid {

namespace {
// definition indexes the table by the enum's value, so a row out of place would yield another
// parameter's field and range.
constexpr bool inorder() {
    for (std::size_t i = 0; i < parametercount; ++i)
        if (static_cast<std::size_t>(parametertable[i].which) != i) return false;
    return true;
}
static_assert(inorder(), "the rows come in the order of `parameter`");
}  // namespace

bool operator==(const parameters& a, const parameters& b) {
    for (const parameterdef& d : parametertable)
        if (!(a.*d.field == b.*d.field)) return false;
    return true;
}

bool inrange(parameter p, float v) {
    const parameterdef& d = definition(p);
    // NaN fails both comparisons; the ends are finite.
    return v >= d.low && v <= d.high;
}

bool gravityholds(float gx, float gy) {
    const double x = gx, y = gy, most = gravitylength;
    // (0.03, 0.03) fails, 0.0018 against 0.001225, though each component is in range.
    return x * x + y * y <= most * most;
}

bool valid(const parameters& ps) {
    for (const parameterdef& d : parametertable)
        if (!inrange(d.which, ps.*d.field)) return false;
    return gravityholds(ps.gravityx, ps.gravityy);
}

bool setparameter(parameters& ps, parameter p, float v) {
    parameters next = ps;
    next.*definition(p).field = v;
    if (!valid(next)) return false;
    ps = next;
    return true;
}

// Going from (0, 0.035) to (0.035, 0) by setparameter, x first, is refused at (0.035, 0.035); here
// only the final pair is checked.
bool setgravity(parameters& ps, float gx, float gy) {
    parameters next = ps;
    next.gravityx = gx;
    next.gravityy = gy;
    if (!valid(next)) return false;
    ps = next;
    return true;
}

}  // namespace fluid
