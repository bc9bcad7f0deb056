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

// How the search forms a block's pairs (pairsearch::makeblock): in double
// precision, every distance by distanceofsquares (exact) or each by the one
// its pair's screening allows (mixed); or at extended precision.
enum class pairform { exact, mixed, extended };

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
          accepted_(slots.accepted),
          inexact_(slots.inexact),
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
                        if (!making) {
                            // The counting walk screens and keeps the
                            // accepted candidates' bits; the making walk
                            // takes them.
                            countblocks<tiled>(s, s + 1, a1 - (s + 1), l1 - l0, ownblock, lowerblock);
                            countblocks<tiled>(s, r0, r1 - r0, d1 - d0, rightblock, lowerrightblock);
                        } else {
                            makeblock<tiled>(s, ownblock, s + 1, a1, arho, arho_near, owna, owna);
                            makeblock<tiled>(s, rightblock, r0, r1, arho, arho_near, owna, ownr);
                            makeblock<tiled>(s, lowerblock, l0, l1, arho, arho_near, owna, ownl);
                            makeblock<tiled>(s, lowerrightblock, d0, d1, arho, arho_near, owna, ownd);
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
                        if (!making)
                            countblock<tiled>(s, r0, r1 - r0, antidiagonalblock);
                        else
                            makeblock<tiled>(s, antidiagonalblock, r0, r1, arho, arho_near, ownl, ownr);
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

    // Where the masks of slot a's block are (word 1 for candidates 64 to
    // 127): the slot's first words together, then its second ones, which
    // only crowded cells' particles touch.
    static std::size_t maskat(std::size_t a, searchblock block, std::size_t word = 0) {
        return (a * maskwords + word) * searchblocks + block;
    }

    // Keeps what the counting walk found of slot a's block: the accepted
    // candidates and, of those, the ones that fail squaresexact.
    void note(std::size_t a, searchblock block, std::uint64_t accepted, std::uint64_t inexact) {
        accepted_[maskat(a, block)] = accepted;
        count_[a] += popcount(accepted);
        if (inexact != 0) {
            inexact_[maskat(a, block)] = inexact;
            uneven_[a] |= static_cast<std::uint8_t>(1u << block);
        }
    }

    // Counts slot a's pairs among the n candidates from slot t0 (block
    // `block`): kept as bits where n <= 128 (both words of the block where
    // n > 64, the inexact ones both or neither), offered in runs of 64
    // otherwise.
    template <bool tiled>
    void countblock(std::size_t a, std::size_t t0, std::size_t n, searchblock block) {
        if (n > 64 * maskwords) {
            float unused = 0, unusednear = 0;
            offerrange<false, tiled>(a, t0, t0 + n, unused, unusednear, true, true);
            return;
        }
        const screened c = screen(a, t0, std::min<std::size_t>(n, 64));
        const std::uint64_t accepted = resolve(a, t0, c);
        if (n <= 64) {
            note(a, block, accepted, accepted & c.inexact);
            return;
        }
        const screened more = screen(a, t0 + 64, n - 64);
        const std::uint64_t further = resolve(a, t0 + 64, more);
        accepted_[maskat(a, block)] = accepted;
        accepted_[maskat(a, block, 1)] = further;
        count_[a] += popcount(accepted) + popcount(further);
        if (((accepted & c.inexact) | (further & more.inexact)) != 0) {
            inexact_[maskat(a, block)] = accepted & c.inexact;
            inexact_[maskat(a, block, 1)] = further & more.inexact;
            uneven_[a] |= static_cast<std::uint8_t>(1u << block);
        }
    }

    // countblock for two blocks that lie one after the other, n1 and n2
    // candidates from slot t0: screened as one where they fit 64 bits.
    template <bool tiled>
    void countblocks(std::size_t a, std::size_t t0, std::size_t n1, std::size_t n2, searchblock first,
                     searchblock second) {
        if (n1 + n2 > 64) {
            countblock<tiled>(a, t0, n1, first);
            countblock<tiled>(a, t0 + n1, n2, second);
            return;
        }
        const screened c = screen(a, t0, n1 + n2);
        const std::uint64_t accepted = resolve(a, t0, c), inexact = accepted & c.inexact;
        const std::uint64_t low = lowbits(n1);
        note(a, first, accepted & low, inexact & low);
        // (n1 is 64 only where n2 is 0.)
        note(a, second, n1 < 64 ? accepted >> n1 : 0, n1 < 64 ? inexact >> n1 : 0);
    }

    // Makes slot a's pairs of block `block`, the candidates t0 .. t1 - 1,
    // for the sides the tile owns: from the counting walk's bits, in double
    // precision when the density sums start in addweight's range, each
    // distance by distanceofsquares where its pair passes squaresexact and
    // by distancechecked where it does not; otherwise at extended precision.
    // A block of more than 128 candidates is screened again.
    template <bool tiled>
    void makeblock(std::size_t a, searchblock block, std::size_t t0, std::size_t t1, float& arho,
                   float& arho_near, bool holder, bool partner) {
        if (tiled && !(holder || partner)) return;
        if (t1 - t0 > 64 * maskwords) {
            offerrange<true, tiled>(a, t0, t1, arho, arho_near, holder, partner);
            return;
        }
        makeword<tiled>(a, block, 0, t0, arho, arho_near, holder, partner);
        if (t1 - t0 > 64) makeword<tiled>(a, block, 1, t0 + 64, arho, arho_near, holder, partner);
    }

    // makeblock for the candidates of one word of the block's masks, from
    // slot t0.
    template <bool tiled>
    void makeword(std::size_t a, searchblock block, std::size_t word, std::size_t t0, float& arho,
                  float& arho_near, bool holder, bool partner) {
        const std::uint64_t accepted = accepted_[maskat(a, block, word)];
        if (!sumsinrange_)
            makeside<pairform::extended, tiled>(a, t0, accepted, arho, arho_near, holder, partner);
        else if ((uneven_[a] >> block & 1) == 0)
            makeside<pairform::exact, tiled>(a, t0, accepted, arho, arho_near, holder, partner);
        else
            makeside<pairform::mixed, tiled>(a, t0, accepted, arho, arho_near, holder, partner,
                                             inexact_[maskat(a, block, word)]);
    }

    // Which sides of a pair a tile makes (walk): the holder's, the
    // partner's, or both.
    enum class side { both, holder, partner };

    // make, for the sides a tile owns.
    template <pairform form, bool tiled>
    void makeside(std::size_t a, std::size_t t0, std::uint64_t accepted, float& arho, float& arho_near,
                  bool holder, bool partner, std::uint64_t inexact = 0) {
        if (!tiled || (holder && partner))
            make<form, side::both>(a, t0, accepted, arho, arho_near, inexact);
        else if (holder)
            make<form, side::holder>(a, t0, accepted, arho, arho_near, inexact);
        else if (partner)
            make<form, side::partner>(a, t0, accepted, arho, arho_near, inexact);
    }

    // Makes, in slot order, the records of the accepted candidates t0 + k
    // for the bits k of `accepted`, into slot a's run: in double precision
    // (pairarith.h), the form `mixed` checking the distances of the pairs
    // whose bits `inexact` has, or at extended precision.
    template <pairform form, side sd = side::both>
    void make(std::size_t a, std::size_t t0, std::uint64_t accepted, float& arho, float& arho_near,
              std::uint64_t inexact) {
        if constexpr (sd == side::partner) {
            for (; accepted != 0; accepted &= accepted - 1) {
                const auto k = static_cast<std::size_t>(__builtin_ctzll(accepted));
                if constexpr (form == pairform::extended)
                    accept<sd>(a, t0 + k, arho, arho_near);
                else
                    acceptfast<form, sd>(x_[a], y_[a], t0 + k, arho, arho_near, (inexact >> k & 1) != 0);
            }
            return;
        }
        // No test for an empty set: whether a block has partners is as good
        // as random, and the loop's own test does the job. The cursor, the
        // holder's position and its sums are kept here: through the record
        // pointer, the slots and the references they would be reloaded (and
        // the near sum stored) after every record, no store of the loop
        // writing them.
        storedrecord* out = records_ + next_[a];
        float sum = arho;
        float sumnear = arho_near;
        const float ax = x_[a], ay = y_[a];
        for (; accepted != 0; accepted &= accepted - 1) {
            const auto k = static_cast<std::size_t>(__builtin_ctzll(accepted));
            storedrecord n;
            if constexpr (form == pairform::extended)
                n = accept<sd>(a, t0 + k, sum, sumnear);
            else
                n = acceptfast<form, sd>(ax, ay, t0 + k, sum, sumnear, (inexact >> k & 1) != 0);
            // Field by field: two stores where the record whole would be
            // put together in a general register first.
            out->j = n.j;
            out->lng = n.lng;
            ++out;
        }
        arho = sum;
        arho_near = sumnear;
        next_[a] = static_cast<std::int32_t>(out - records_);
    }

    // accept in double precision, for density sums in addweight's range:
    // the same bits with no extended arithmetic (but in the rare cases that the
    // proofs leave to it) and no trip through memory between the two kinds
    // of register. The distance by distanceofsquares for a pair that passes
    // squaresexact (`exact`: every pair of the block; `mixed`: the pairs
    // without `uneven`, which says that screening found the pair failing
    // it, on these same dx and dy), and by distancechecked, which holds for
    // any pair, for the rest (0.9% of pairs at 20,000 particles fail, and
    // 13% of particles have one; a bit's test per pair costs less than
    // checking every pair of those particles).
    template <pairform form, side sd = side::both>
    storedrecord acceptfast(float ax, float ay, std::size_t b, float& arho, float& arho_near, bool uneven) {
        if (sd != side::partner) ++hits_;
        // The offsets as in screen, ax and ay slot a's.
        float r;
        if (form == pairform::exact || __builtin_expect(!uneven, 1)) {
            r = distancebetween(ax, ay, x_[b], y_[b]);
        } else {
            const float dx = ax - x_[b], dy = ay - y_[b];
            if (__builtin_expect(!distancechecked(dx, dy, r), 0)) r = distanceextended(dx, dy);
        }
        // qofdistanceformed written out: returning the pair through a
        // struct was measurably slower on this path.
        const double u = qbydouble(r);
        // u <= 1 always holds here: r is a square root, never negative.
        // The record's length: r, or -r where q takes the extended form
        // (storedrecord::of), chosen on the two paths rather than from a
        // flag kept past them.
        float q, length = r;
        if (__builtin_expect(u >= 0x1p-10 && !nearfloatmidpoint(u), 1)) {
            q = static_cast<float>(u);
        } else {
            q = qofdistanceextended(r);
            length = -r;
        }
        const float q2 = q * q;  // exact product rounded once, as above
        const double q3 = static_cast<double>(q2) * q;  // exact
        if (sd != side::holder) rho_[b] = rho_[b] + q2;  // one addition of two floats, as above
        if (sd != side::partner) arho = arho + q2;
        // The two sums one by one: added in two lanes of one register they
        // take fewer instructions but lengthen the chain from one pair's
        // near sum to the next, and the search is slower for it.
        if (sd != side::holder) rho_near_[b] = addweight(rho_near_[b], q3);
        if (sd != side::partner) arho_near = addweight(arho_near, q3);
        return storedrecord{id_[b], length};
    }

    // Offers the particles of slots t0 .. t1 - 1, in order, to slot a. The
    // pairs are made in double precision, the distances of those that fail
    // squaresexact checked, when the density sums start in
    // addweight's range.
    template <bool making, bool tiled>
    void offerrange(std::size_t a, std::size_t t0, std::size_t t1, float& arho, float& arho_near, bool holder,
                    bool partner) {
        if (tiled && !(holder || (making && partner))) return;
        while (t0 < t1) {
            const std::size_t n = std::min<std::size_t>(t1 - t0, 64);
            const screened c = screen(a, t0, n);
            const std::uint64_t accepted = resolve(a, t0, c);
            if (making && sumsinrange_)
                makeside<pairform::mixed, tiled>(a, t0, accepted, arho, arho_near, holder, partner,
                                                 accepted & c.inexact);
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
    std::uint64_t* accepted_;
    std::uint64_t* inexact_;
    std::uint8_t* uneven_;
    bool sumsinrange_;
    storedrecord* records_;
    std::uint64_t hits_ = 0;
    std::uint64_t tests_ = 0;
};

}  // namespace fluid::detail
