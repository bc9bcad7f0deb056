// The neighbour search's two walks over the grid, on the slots of
// searchslots.h: one counts every particle's pairs, the other makes them.
#pragma once

#include <algorithm>
#include <cstdint>

#include "sim/pairarith.h"
#include "sim/search/screencandidates.h"
#include "sim/tiles.h"
#include "sim/search/searchslots.h"

namespace fluid::detail {

// How the search forms a particle's pairs (pairsearch::formof).
enum class pairform { exact, checked, extended };

// The search's pair test, on slots. The arithmetic is the model's pair
// test, to the bit (the tests hold it to that test written plainly,
// tests/support/pairtest.cpp); only the decision which candidates to accept
// is reached another way.
//
// The model accepts a pair when dd = dx^2 + dy^2, formed at extended
// precision, is below h2 = 625 (its tests of |dx| and |dy| against h only
// reject early what this one rejects too: |dx| > 25 makes dx^2 > 625). The
// same sum formed in single precision, two products and a sum each rounded
// once, is within a relative 2^-23 (plus 2^-48) of the exact sum, so within
// 1e-4 of it anywhere near 625. Where the single-precision sum lies more
// than 2^-10 below or above 625 the exact sum, and so its extended rounding,
// is on the same side; not-a-number and infinite sums are rejected by both.
// Only sums within that band (in practice never) are decided at extended
// precision. This screens the candidates four (with AVX2, eight) at a time
// without a branch for each.
//
// The grid is walked twice: first to count each particle's accepted pairs,
// then, with every particle's run of records placed, to make them. `wide`:
// screening eight at a time (only in the search's AVX2 build).
template <bool wide>
class pairsearch {
public:
    // Searches the particles of `cells`, copied into `slots`, writing the
    // records into `records`.
    pairsearch(searchslots& slots, const std::vector<grid>& cells, recordstore& records)
        : cells_(cells.data()),
          first_(slots.first.data()),
          x_(slots.x.data()),
          y_(slots.y.data()),
          rho_(slots.rho.data()),
          rho_near_(slots.rho_near.data()),
          id_(slots.id.data()),
          count_(slots.count.data()),
          next_(slots.next.data()),
          accepted_own_lower_(slots.accepted_own_lower),
          accepted_right_lower_right_(slots.accepted_right_lower_right),
          accepted_anti_diagonal_(slots.accepted_anti_diagonal),
          uneven_(slots.uneven.data()),
          sumsinrange_(slots.sumsinrange),
          records_(records.data()) {}

    std::uint64_t hits() const { return hits_; }
    std::uint64_t tests() const { return tests_; }

    // Counts the pairs (making = false) or makes the records (true) of the
    // whole grid, or with `tiled` those that tile t owns (tiles.h): the walk
    // over t's anchors and the anchors of the row above and the column left
    // of it, in the same order, which serve every pair with a particle of t
    // and no others. A pair's holder side (its record, the holder's sums,
    // the counters) is made when t owns the holder, its partner side (the
    // partner's sums) when t owns the partner. Of the anchors outside t, t
    // owns the lower and lower-right cells of those above it, the right and
    // lower-right cells of those left of it, and the lower-right cell of the
    // one above-left; anti-diagonal pairs lie between the lower and the right
    // cell. The counting walk counts only the pairs of t's holders.
    template <bool making, bool tiled = false>
    void walk(const tile& t = tile{0, gridw + 1, 0, gridh + 1}) {
        const std::int32_t col0 = tiled ? std::max(t.c0 - 1, 0) : 0;
        const std::int32_t row0 = tiled ? std::max(t.r0 - 1, 0) : 0;
        for (std::int32_t col = col0; col < t.c1; ++col) {
            for (std::int32_t row = row0; row < t.r1; ++row) {
                const std::int32_t c = cellindex(col, row);
                if (cells_[static_cast<std::size_t>(c)].numpoints == 0) continue;
                // Which of the anchor's four cells the tile owns.
                const bool owna = !tiled || (col >= t.c0 && row >= t.r0);
                const bool ownr = !tiled || (col + 1 < t.c1 && row >= t.r0);
                const bool ownl = !tiled || (col >= t.c0 && row + 1 < t.r1);
                const bool ownd = !tiled || (col + 1 < t.c1 && row + 1 < t.r1);
                const owners own{owna, owna, ownr, ownl, ownd};
                std::size_t a0, a1;
                range(c, a0, a1);
                const bool hasright = col < gridw;
                const bool haslower = row < gridh;
                // The lower cell's slots follow the anchor's, and the
                // lower-right cell's the right one's: a particle's candidates
                // lie in two blocks, screened whole and then taken in the
                // order the plain pair test would have them: own, right,
                // lower, lower-right.
                std::size_t r0 = 0, r1 = 0, l0 = a1, l1 = a1, d0 = 0, d1 = 0;
                if (hasright) range(cellindex(col + 1, row), r0, r1);
                if (haslower) range(cellindex(col, row + 1), l0, l1);
                if (hasright && haslower)
                    range(cellindex(col + 1, row + 1), d0, d1);
                else
                    d0 = d1 = r1;

                if (owna || (making && (ownr || ownl || ownd))) {
                    for (std::size_t s = a0; s < a1; ++s) {
                        // The sums of a holder of another tile are never
                        // read: that tile is writing them.
                        float arho = 0, arho_near = 0;
                        if (owna) {
                            arho = rho_[s];
                            arho_near = rho_near_[s];
                        }
                        const std::size_t na = l1 - (s + 1), nb = d1 - r0;
                        if (na <= 64 && nb <= 64) {
                            // The counting walk screens and keeps the
                            // accepted candidates' bits; the making walk
                            // takes them.
                            std::uint64_t A, B;
                            if (!making) {
                                const screened a = screen(s, s + 1, na), b = screen(s, r0, nb);
                                A = resolve(s, s + 1, a);
                                B = resolve(s, r0, b);
                                accepted_own_lower_[s] = A;
                                accepted_right_lower_right_[s] = B;
                                if (((A & a.inexact) | (B & b.inexact)) != 0) uneven_[s] |= 1;
                                count_[s] += popcount(A) + popcount(B);
                            } else {
                                A = accepted_own_lower_[s];
                                B = accepted_right_lower_right_[s];
                                const std::uint64_t ownbits = lowbits(a1 - (s + 1));
                                const std::uint64_t right = lowbits(r1 - r0);
                                switch (formof(s, 1)) {
                                    case pairform::exact:
                                        makeblocks<pairform::exact, tiled>(s, r0, A, ownbits, B, right, arho,
                                                                           arho_near, own);
                                        break;
                                    case pairform::checked:
                                        makeblocks<pairform::checked, tiled>(s, r0, A, ownbits, B, right, arho,
                                                                             arho_near, own);
                                        break;
                                    case pairform::extended:
                                        makeblocks<pairform::extended, tiled>(s, r0, A, ownbits, B, right, arho,
                                                                              arho_near, own);
                                        break;
                                }
                            }
                        } else {
                            offerrange<making, tiled>(s, s + 1, a1, arho, arho_near, owna, owna);
                            offerrange<making, tiled>(s, r0, r1, arho, arho_near, owna, ownr);
                            offerrange<making, tiled>(s, l0, l1, arho, arho_near, owna, ownl);
                            offerrange<making, tiled>(s, d0, d1, arho, arho_near, owna, ownd);
                        }
                        if (owna) {
                            rho_[s] = arho;
                            rho_near_[s] = arho_near;
                        }
                    }
                }
                const std::uint64_t n = a1 - a0;
                if (owna) tests_ += n * (n - 1) / 2 + n * ((r1 - r0) + (l1 - l0) + (d1 - d0));

                if (r1 > r0 && l1 > l0 && (ownl || (making && ownr))) {
                    // Anti-diagonal pairs. The lower particle's sums as they
                    // stand; its own turn as anchor comes next. (A particle
                    // is the lower one of one anchor only.)
                    for (std::size_t s = l0; s < l1; ++s) {
                        float arho = 0, arho_near = 0;
                        if (ownl) {
                            arho = rho_[s];
                            arho_near = rho_near_[s];
                        }
                        if (r1 - r0 <= 64) {
                            if (!making) {
                                const screened d = screen(s, r0, r1 - r0);
                                const std::uint64_t D = resolve(s, r0, d);
                                accepted_anti_diagonal_[s] = D;
                                if ((D & d.inexact) != 0) uneven_[s] |= 2;
                                count_[s] += popcount(D);
                            } else {
                                const std::uint64_t D = accepted_anti_diagonal_[s];
                                switch (formof(s, 2)) {
                                    case pairform::exact:
                                        makeside<pairform::exact, tiled>(s, r0, D, arho, arho_near, ownl, ownr);
                                        break;
                                    case pairform::checked:
                                        makeside<pairform::checked, tiled>(s, r0, D, arho, arho_near, ownl, ownr);
                                        break;
                                    case pairform::extended:
                                        makeside<pairform::extended, tiled>(s, r0, D, arho, arho_near, ownl, ownr);
                                        break;
                                }
                            }
                        } else {
                            offerrange<making, tiled>(s, r0, r1, arho, arho_near, ownl, ownr);
                        }
                        if (ownl) {
                            rho_[s] = arho;
                            rho_near_[s] = arho_near;
                        }
                    }
                }
                if (owna && r1 > r0 && l1 > l0) tests_ += (l1 - l0) * (r1 - r0);
            }
        }
    }

private:
    static constexpr float accepts = 625.0f - 0x1p-10f;  // h2 less the band
    static constexpr float rejects = 625.0f + 0x1p-10f;  // h2 plus the band

    void range(std::int32_t cell, std::size_t& b, std::size_t& e) const {
        b = static_cast<std::size_t>(first_[static_cast<std::size_t>(cell)]);
        e = b + static_cast<std::size_t>(cells_[static_cast<std::size_t>(cell)].numpoints);
    }

    // The number of bits set. Baseline x86-64 has no popcnt instruction and
    // the compiler's fallback is a library call; the AVX2 build has one.
    static std::int32_t popcount(std::uint64_t m) {
        if constexpr (wide) return __builtin_popcountll(m);
        m = m - ((m >> 1) & 0x5555555555555555u);
        m = (m & 0x3333333333333333u) + ((m >> 2) & 0x3333333333333333u);
        m = (m + (m >> 4)) & 0x0f0f0f0f0f0f0f0fu;
        return static_cast<std::int32_t>((m * 0x0101010101010101u) >> 56);
    }

    // The candidates of slots t0 .. t0 + n - 1 (n <= 64) for slot a: bit k
    // of `sure` is set when t0 + k is surely accepted, of `unsure` when only
    // extended precision can tell. Reads up to seven slots past the end (the
    // slot arrays have room); their bits are dropped.
    screened screen(std::size_t a, std::size_t t0, std::size_t n) const {
#if FLUID_AVX2
        if constexpr (wide) return screeneight(x_, y_, a, t0, n, accepts, rejects);
        return screenfour(x_, y_, a, t0, n, accepts, rejects);
#elif FLUID_SSE2
        static_assert(!wide, "the wide search is built for x86-64 only");
        return screenfour(x_, y_, a, t0, n, accepts, rejects);
#else
        static_assert(!wide, "the wide search is built for x86-64 only");
        return screenone(x_, y_, a, t0, n, accepts, rejects);
#endif
    }

    // The accepted candidates among those screened for slot a: the sure ones
    // and those of the band that the extended test accepts.
    std::uint64_t resolve(std::size_t a, std::size_t t0, screened c) const {
        for (std::uint64_t m = c.unsure; m != 0; m &= m - 1) {
            const auto k = __builtin_ctzll(m);
            if (closer(a, t0 + static_cast<std::size_t>(k))) c.sure |= std::uint64_t{1} << k;
        }
        return c.sure;
    }

    // The extended-precision decision for a candidate in the band.
    bool closer(std::size_t a, std::size_t b) const {
        const float dx = x_[a] - x_[b];
        const float dy = y_[a] - y_[b];
        return static_cast<real>(dx) * dx + static_cast<real>(dy) * dy < h2;
    }

    // How slot a's pairs of the given walk (bit 0: own, right, lower and
    // lower-right; bit 1: anti-diagonal) are made: in double precision when
    // the density sums start in addweight's range, the distances by
    // distanceofsquares when every pair of the walk passes squaresexact and
    // by distancechecked when some do not; otherwise at extended precision.
    pairform formof(std::size_t a, std::uint8_t walkbit) const {
        if (!sumsinrange_) return pairform::extended;
        return (uneven_[a] & walkbit) == 0 ? pairform::exact : pairform::checked;
    }

    // Which sides of a pair a tile makes (walk): the holder's, and the
    // partner's in each of the holder's four blocks.
    enum class side { both, holder, partner };
    struct owners {
        bool holder, own, right, lower, lowerright;
    };

    // Makes slot a's partners among its own and lower cells' slots (bits A,
    // from slot a + 1) and its right and lower-right cells' (bits B, from
    // r0) in the plain pair test's order: own, right, lower, lower-right.
    template <pairform form, bool tiled>
    void makeblocks(std::size_t a, std::size_t r0, std::uint64_t A, std::uint64_t own, std::uint64_t B,
                    std::uint64_t right, float& arho, float& arho_near, const owners& sides) {
        if (!tiled || (sides.holder && sides.right && sides.lower && sides.lowerright)) {
            make<form, side::both>(a, a + 1, A & own, arho, arho_near);
            make<form, side::both>(a, r0, B & right, arho, arho_near);
            make<form, side::both>(a, a + 1, A & ~own, arho, arho_near);
            make<form, side::both>(a, r0, B & ~right, arho, arho_near);
            return;
        }
        makeside<form, true>(a, a + 1, A & own, arho, arho_near, sides.holder, sides.own);
        makeside<form, true>(a, r0, B & right, arho, arho_near, sides.holder, sides.right);
        makeside<form, true>(a, a + 1, A & ~own, arho, arho_near, sides.holder, sides.lower);
        makeside<form, true>(a, r0, B & ~right, arho, arho_near, sides.holder, sides.lowerright);
    }

    // make, for the sides a tile owns.
    template <pairform form, bool tiled>
    void makeside(std::size_t a, std::size_t t0, std::uint64_t accepted, float& arho, float& arho_near,
                  bool holder, bool partner) {
        if (!tiled || (holder && partner))
            make<form, side::both>(a, t0, accepted, arho, arho_near);
        else if (holder)
            make<form, side::holder>(a, t0, accepted, arho, arho_near);
        else if (partner)
            make<form, side::partner>(a, t0, accepted, arho, arho_near);
    }

    // Makes, in slot order, the records of the accepted candidates t0 + k
    // for the bits k of `accepted`, into slot a's run: in double precision
    // (pairarith.h) or at extended precision.
    template <pairform form, side sd = side::both>
    void make(std::size_t a, std::size_t t0, std::uint64_t accepted, float& arho, float& arho_near) {
        if constexpr (sd == side::partner) {
            for (; accepted != 0; accepted &= accepted - 1) {
                const std::size_t b = t0 + static_cast<std::size_t>(__builtin_ctzll(accepted));
                if constexpr (form == pairform::extended)
                    accept<sd>(a, b, arho, arho_near);
                else
                    acceptfast<form == pairform::checked, sd>(a, b, arho, arho_near);
            }
            return;
        }
        // No test for an empty set: whether a block has partners is as good
        // as random, and the loop's own test does the job. The cursor is
        // kept here: written through the record pointer it would be reloaded
        // after every record.
        storedrecord* out = records_ + next_[a];
        for (; accepted != 0; accepted &= accepted - 1) {
            const std::size_t b = t0 + static_cast<std::size_t>(__builtin_ctzll(accepted));
            const storedrecord n = form == pairform::extended
                                       ? accept<sd>(a, b, arho, arho_near)
                                       : acceptfast<form == pairform::checked, sd>(a, b, arho, arho_near);
            *out = n;
            ++out;
        }
        next_[a] = static_cast<std::int32_t>(out - records_);
    }

    // accept in double precision, for density sums in addweight's range:
    // the same bits with no extended arithmetic (but in the rare cases that the
    // proofs leave to it) and no trip through memory between the two kinds
    // of register. `checked`: the pair may fail squaresexact, and its
    // distance is checked instead (0.9% of pairs at 20,000 particles fail,
    // and 13% of particles have one; the check costs less than taking those
    // particles' pairs at extended precision).
    template <bool checked, side sd = side::both>
    storedrecord acceptfast(std::size_t a, std::size_t b, float& arho, float& arho_near) {
        if (sd != side::partner) ++hits_;
        const float dx = x_[a] - x_[b];  // as in screen
        const float dy = y_[a] - y_[b];
        float r;
        if (!checked)
            r = distanceofsquares(dx, dy);
        else if (__builtin_expect(!distancechecked(dx, dy, r), 0))
            r = distanceextended(dx, dy);
        // qofdistanceformed written out: returning the pair through a
        // struct was measurably slower on this path.
        const double u = qbydouble(r);
        // u <= 1 always holds here: r is a square root, never negative.
        const bool bydouble = u >= 0x1p-10 && !nearfloatmidpoint(u);
        const float q = bydouble ? static_cast<float>(u) : qofdistanceextended(r);
        const float q2 = q * q;  // exact product rounded once, as above
        const double q3 = static_cast<double>(q2) * q;  // exact
        if (sd != side::holder) {
            rho_[b] = rho_[b] + q2;  // one addition of two floats, as above
            rho_near_[b] = addweight(rho_near_[b], q3);
        }
        if (sd != side::partner) {
            arho = arho + q2;
            arho_near = addweight(arho_near, q3);
        }
        return storedrecord::of(id_[b], r, bydouble);
    }

    // Offers the particles of slots t0 .. t1 - 1, in order, to slot a. The
    // pairs are made in double precision, their distances checked
    // (distancechecked holds for any pair), when the density sums start in
    // addweight's range.
    template <bool making, bool tiled>
    void offerrange(std::size_t a, std::size_t t0, std::size_t t1, float& arho, float& arho_near, bool holder,
                    bool partner) {
        if (tiled && !(holder || (making && partner))) return;
        while (t0 < t1) {
            const std::size_t n = std::min<std::size_t>(t1 - t0, 64);
            const std::uint64_t accepted = resolve(a, t0, screen(a, t0, n));
            if (making && sumsinrange_)
                makeside<pairform::checked, tiled>(a, t0, accepted, arho, arho_near, holder, partner);
            else if (making)
                makeside<pairform::extended, tiled>(a, t0, accepted, arho, arho_near, holder, partner);
            else
                count_[a] += popcount(accepted);
            t0 += n;
        }
    }

    // What the model does with an accepted pair (a, b), once it has been
    // accepted: the distance, q, both density sums; returns the record.
    template <side sd = side::both>
    storedrecord accept(std::size_t a, std::size_t b, float& arho, float& arho_near) {
        if (sd != side::partner) ++hits_;
        const float dx = x_[a] - x_[b];  // as in screen
        const float dy = y_[a] - y_[b];
        const float r = distanceextended(dx, dy);
        const qformed qf = qofdistanceformed(r);
        const float q = qf.q;
        const float q2 = q * q;  // exact product rounded once, as above
        const real q3 = static_cast<real>(q2) * q;
        if (sd != side::holder) {
            rho_[b] = rho_[b] + q2;  // one addition of two floats, as above
            rho_near_[b] = static_cast<float>(rho_near_[b] + q3);
        }
        if (sd != side::partner) {
            arho = arho + q2;
            arho_near = static_cast<float>(arho_near + q3);
        }
        return storedrecord::of(id_[b], r, qf.bydouble);
    }

    const grid* cells_;
    const std::int32_t* first_;
    const float* x_;
    const float* y_;
    float* rho_;
    float* rho_near_;
    const std::int32_t* id_;
    std::int32_t* count_;
    std::int32_t* next_;
    std::uint64_t* accepted_own_lower_;
    std::uint64_t* accepted_right_lower_right_;
    std::uint64_t* accepted_anti_diagonal_;
    std::uint8_t* uneven_;
    bool sumsinrange_;
    storedrecord* records_;
    std::uint64_t hits_ = 0;
    std::uint64_t tests_ = 0;
};

}  // namespace fluid::detail
