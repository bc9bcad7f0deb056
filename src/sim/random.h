// The random-number service: one generator, seeded once with a fixed value,
// so that the same input in the same frames makes the same particles on every
// build and machine.
#pragma once

#include <cstdint>
#include <random>

#include "arith/extended.h"

namespace fluid {

class random {
public:
    static constexpr std::uint64_t seed = 20061205u;

    random() : gen_(seed) {}

    // A uniform value in [0, 1): the top 53 bits of one 64-bit draw.
    double uniform() { return static_cast<double>(gen_() >> 11) * 0x1.0p-53; }

    // A value in [min(a, b), max(a, b)), formed at the model's extended
    // precision (arith/extended.h) and rounded once to double.
    double range(double a, double b) {
        const real u = uniform();
        if (b > a) return static_cast<double>((static_cast<real>(b) - a) * u + a);
        return static_cast<double>((static_cast<real>(a) - b) * u + b);
    }

private:
    std::mt19937_64 gen_;
};

}  // namespace fluid
