// The model's parameters that may change while it runs: gravity, the two
// stiffnesses, the rest density and the viscosity. Each is a float, part of
// the world's state, with the model's constant (params.h) as its default, and
// a range in which the fluid stays a fluid: a settled pool of 20,000
// particles keeps every one of them inside the window for 10,000 steps
// (scripts/paramranges.sh checks the ends of every range, and gravity's
// length: gravitylength). The interaction
// radius and the grid stay fixed: the search's proofs rest on them.
//
// The table below is the one place that names a parameter: the script's
// `set` commands, their messages, `params`, the panel's sliders and the
// page's come from it.
#pragma once

#include <cstddef>

#include "sim/params.h"

namespace fluid {

struct parameters {
    float gravityx = 0.0f;                 // pixels per step per step, rightwards
    float gravityy = gravity;              // pixels per step per step, downwards
    float stiffness = k;                   // pressure stiffness, k
    float nearstiffness = k_near;          // near-pressure stiffness, k_near
    float restdensity = rest_density;
    float sigma = 0.0f;                    // linear viscosity (no unit)
    float beta = 0.0f;                     // quadratic viscosity, steps per pixel

    // Whether the viscosity acts: with both zero the step is the model
    // without it, to the bit.
    bool viscous() const { return sigma != 0.0f || beta != 0.0f; }
};

bool operator==(const parameters& a, const parameters& b);
inline bool operator!=(const parameters& a, const parameters& b) { return !(a == b); }

// In the order of the table's rows.
enum class parameter { gravityx, gravityy, stiffness, nearstiffness, restdensity, sigma, beta };
inline constexpr std::size_t parametercount = 7;

// A parameter's row: its name in messages and on the panel, where it lives,
// its range (both ends included) and its unit.
struct parameterdef {
    parameter which;
    const char* name;
    float parameters::*field;
    float low, high;
    const char* unit;
};

inline constexpr parameterdef parametertable[parametercount] = {
    {parameter::gravityx, "gravity x", &parameters::gravityx, -0.035f, 0.035f, "pixels per step per step"},
    {parameter::gravityy, "gravity y", &parameters::gravityy, -0.035f, 0.035f, "pixels per step per step"},
    {parameter::stiffness, "stiffness", &parameters::stiffness, 0.002f, 0.05f, ""},
    {parameter::nearstiffness, "near stiffness", &parameters::nearstiffness, 0.02f, 0.3f, ""},
    {parameter::restdensity, "rest density", &parameters::restdensity, 2.0f, 25.0f, ""},
    {parameter::sigma, "viscosity sigma", &parameters::sigma, 0.0f, 0.2f, ""},
    {parameter::beta, "viscosity beta", &parameters::beta, 0.0f, 0.05f, "steps per pixel"},
};

inline const parameterdef& definition(parameter p) { return parametertable[static_cast<std::size_t>(p)]; }

// Gravity is held to a length as well: a pool pressed into a corner by both
// components at the ends of their ranges leaves the window. The default
// gravity has this length.
inline constexpr float gravitylength = 0.035f;  // pixels per step per step

// Whether `v` is finite and within p's range.
bool inrange(parameter p, float v);
// Whether (gx, gy) is no longer than gravitylength: the sum of the squares
// in double precision (the same on every target) against its square.
bool gravityholds(float gx, float gy);
// Whether every parameter of `ps` is in its range and gravity holds.
bool valid(const parameters& ps);
// Sets p to v when the parameters stay valid; false, changing nothing,
// otherwise.
bool setparameter(parameters& ps, parameter p, float v);
// Sets both components of gravity at once, likewise.
bool setgravity(parameters& ps, float gx, float gy);
// p's value in `ps`.
inline float valueof(const parameters& ps, parameter p) { return ps.*definition(p).field; }

}  // namespace fluid
