#include "sim/parameters.h"

namespace fluid {

namespace {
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

bool setparameter(parameters& ps, parameter p, float v) {
    if (!inrange(p, v)) return false;
    ps.*definition(p).field = v;
    return true;
}

}  // namespace fluid
