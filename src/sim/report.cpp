// The third phase of the step: the neighbour search's report, printed when
// the space bar was hit.
// Intermediates and their roundings: the convention in arith/extended.h.
#include <cstdio>
#include <string>

#include "arith/numbertext.h"
#include "arith/numeric.h"
#include "sim/step.h"

namespace fluid {

namespace {

std::string floattext(float v) { return numbertext("%#.9g", static_cast<double>(v)); }

}  // namespace


void report(const world& w, input& in, console& out) {
    if (in.keyhit(key_space) == 0) return;
    out.printline("||||||||||||||||||||||||||||||||||||||");
    out.printline("Simulation Statistics");

    // Hits never outnumber tests. The count is exact in the extended
    // precision of the quotients below (a 64-bit significand).
    const auto misses = static_cast<std::int64_t>(w.pairtests - w.pairhits);
    const std::int32_t particles = w.lastpoint + 1;
    const float perparticle = static_cast<float>(static_cast<real>(misses) / particles);
    out.printline(std::to_string(misses) + " misses for " + std::to_string(particles) + " particles = " +
                  floattext(perparticle) + " misses per particle!");

    // Every particle but the last contributes its record count minus one,
    // and the sum is divided by one less than the number of terms: the
    // figures are the program's own, kept exactly as users know them.
    float sum = 0;
    const std::int32_t last = w.lastpoint;
    for (std::int32_t i = 0; i < last; ++i)
        sum = static_cast<float>(sum + static_cast<real>(w.allpoints[i].neighborcnt - 1));
    const float average = static_cast<float>(static_cast<real>(sum) / (static_cast<real>(last) - 1));
    out.printline("The average number of neighbors per particle is " + floattext(average));

    const real ratio = (static_cast<real>(misses) / last) / average;
    const real percent = (1 - ratio) * 100;
    out.printline("I guess a correct neighbor " + std::to_string(truncint(static_cast<double>(percent))) + "% of the time");
    out.printline("");
}

}  // namespace fluid
