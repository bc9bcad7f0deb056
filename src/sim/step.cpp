// Arithmetic convention: every intermediate is a `real` (x87 extended
// precision) and is rounded to float only where the model stores it in a
// float, and to double only where it is handed to sqrt, fabs or truncint.
#include "sim/step.h"

#include <cmath>
#include <cstdio>
#include <emmintrin.h>
#include <immintrin.h>
#include <new>
#include <string>

#include "sim/numeric.h"
#include "sim/pairarith.h"

namespace fluid {

namespace {

// The soft walls of the box, in pixels. The box is smaller than the window
// (1024 x 768), leaving strips where overshooting particles stay visible.
constexpr float wallright = 1000.0f;
constexpr float wallbottom = 700.0f;
constexpr float walldivisor = 8.0f;  // a wall pushes back 1/8 of the overshoot per step

constexpr float pullreach = 200.0f;   // pixels: the left button's reach
constexpr float pulldivisor = 16.0f;  // pull of 1/16 pixel per step
constexpr float swirlreach = 100.0f;  // pixels: the right button's reach
constexpr float swirldivisor = 8.0f;  // pull and turn of 1/8 pixel per step each

// Steps 1 to 6 of a particle's integration: apply last step's displacement,
// start the new one with gravity, take the velocity from the change of
// position, extrapolate, and add the wall terms at the extrapolated position.
void move(point& p) {
    p.x = static_cast<float>(p.x + static_cast<real>(p.fx) * dt);
    p.y = static_cast<float>(p.y + static_cast<real>(p.fy) * dt);
    p.fy = static_cast<float>(static_cast<real>(gravity) * dt);
    p.fx = 0;
    p.vx = static_cast<float>(static_cast<real>(p.x) - p.ox);
    p.vy = static_cast<float>(static_cast<real>(p.y) - p.oy);
    p.ox = p.x;
    p.oy = p.y;
    p.x = static_cast<float>(static_cast<real>(p.x) + p.vx);
    p.y = static_cast<float>(static_cast<real>(p.y) + p.vy);

    if (p.x < 0) p.fx = static_cast<float>(p.fx - static_cast<real>(p.x) / walldivisor);
    if (p.y < 0) p.fy = static_cast<float>(p.fy - static_cast<real>(p.y) / walldivisor);
    if (p.x > wallright) p.fx = static_cast<float>(p.fx + (static_cast<real>(wallright) - p.x) / walldivisor);
    if (p.y > wallbottom) p.fy = static_cast<float>(p.fy + (static_cast<real>(wallbottom) - p.y) / walldivisor);
}

// Offset from the pointer and its length, as the mouse terms use them.
struct pointeroffset {
    float dx, dy, d;
};

pointeroffset offsetfrompointer(const point& p, platform::input& in) {
    const int mx = in.pointerx();
    const int my = in.pointery();
    pointeroffset o;
    o.dx = static_cast<float>(static_cast<real>(p.x) - mx);
    o.dy = static_cast<float>(static_cast<real>(p.y) - my);
    o.d = static_cast<float>(std::sqrt(static_cast<double>(static_cast<real>(o.dx) * o.dx + static_cast<real>(o.dy) * o.dy)));
    return o;
}

// Left button: 1/16 pixel per step towards the pointer. A particle exactly at
// the pointer has no direction to be pulled in and is left alone.
void pull(point& p, platform::input& in) {
    const pointeroffset o = offsetfrompointer(p, in);
    if (o.d < pullreach && o.d != 0) {
        p.fx = static_cast<float>(p.fx - static_cast<real>(o.dx) / o.d / pulldivisor);
        p.fy = static_cast<float>(p.fy - static_cast<real>(o.dy) / o.d / pulldivisor);
    }
}

// Right button: a pull of 1/8 towards the pointer, (-ux, -uy), plus a push of
// 1/8 at right angles to it, (uy, -ux). With y growing downwards the fluid
// turns counter-clockwise on the screen while it is drawn in.
void swirl(point& p, platform::input& in) {
    const pointeroffset o = offsetfrompointer(p, in);
    if (o.d < swirlreach && o.d != 0) {
        const float ux = static_cast<float>(static_cast<real>(o.dx) / o.d / swirldivisor);
        const float uy = static_cast<float>(static_cast<real>(o.dy) / o.d / swirldivisor);
        p.fx = static_cast<float>(p.fx - (static_cast<real>(ux) - uy));
        p.fy = static_cast<float>(p.fy - (static_cast<real>(uy) + ux));
    }
}

// Files the particle into the cell under it; particles outside the grid go to
// the nearest border cell.
void bin(const point& p) {
    const std::int32_t col = clampint(truncint(static_cast<double>(static_cast<real>(p.x) / cellsize)), 0, gridw);
    const std::int32_t row = clampint(truncint(static_cast<double>(static_cast<real>(p.y) / cellsize)), 0, gridh);
    cells[static_cast<std::size_t>(cellindex(col, row))].addpoint(p);
}

// Appends a record to a's list, for pairtest called on its own (the search
// lays out every particle's records itself). A particle's records stay in at
// most two unbroken runs: when a record cannot extend either, the second run
// moves to the end of the store first, so the list stays in call order.
void appendrecord(point& a, const storedrecord& n) {
    const auto pos = static_cast<std::int32_t>(neighbors.size());
    if (a.neighborcnt == 0) {
        a.nbrfirst = pos;
        a.nbrsplit = 1;
    } else if (a.neighborcnt == a.nbrsplit) {
        if (a.nbrfirst + a.nbrsplit == pos)
            ++a.nbrsplit;
        else
            a.nbrsecond = pos;
    } else {
        const std::int32_t secondlen = a.neighborcnt - a.nbrsplit;
        if (a.nbrsecond + secondlen != pos) {
            const auto from = static_cast<std::size_t>(a.nbrsecond);
            for (std::int32_t m = 0; m < secondlen; ++m) {
                const storedrecord moved = neighbors[from + static_cast<std::size_t>(m)];
                neighbors.push_back(moved);
            }
            a.nbrsecond = pos;
        }
    }
    neighbors.push_back(n);
    ++a.neighborcnt;
}

std::string floattext(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%#.9g", static_cast<double>(v));
    return buf;
}

// Two's-complement reading of a 32-bit count.
std::int32_t signed32(std::uint32_t v) {
    return v < 0x80000000u ? static_cast<std::int32_t>(v) : static_cast<std::int32_t>(static_cast<std::int64_t>(v) - 0x100000000LL);
}

}  // namespace

void integrate(platform::input& in) {
    int buttons = in.buttondown(platform::button_left) != 0 ? 1 : 0;
    if (in.buttondown(platform::button_right) != 0) buttons = -1;

    for (std::int32_t i = 0; i <= lastpoint; ++i) {
        point& p = allpoints[i];
        move(p);
        p.rho = 0;
        p.rho_near = 0;
        p.neighborcnt = 0;
        if (buttons == 1)
            pull(p, in);
        else if (buttons == -1)
            swirl(p, in);
        bin(p);
    }
}

void pairtest(point& a, point& b) {
    ++pairtests;
    const float dx = static_cast<float>(static_cast<real>(a.x) - b.x);
    if (std::fabs(static_cast<double>(dx)) > h) return;
    const float dy = static_cast<float>(static_cast<real>(a.y) - b.y);
    if (std::fabs(static_cast<double>(dy)) > h) return;
    const real dd = static_cast<real>(dx) * dx + static_cast<real>(dy) * dy;
    // Written as "not closer" rather than "at least h2 apart" so that a pair
    // whose distance is not a number (a particle flung to infinity) is
    // dropped; every finite distance is decided the same either way.
    if (!(dd < h2)) return;
    ++pairhits;

    const float r = static_cast<float>(std::sqrt(static_cast<double>(dd)));
    const qformed qf = qofdistanceformed(r);
    const float q = qf.q;
    const float q2 = static_cast<float>(static_cast<real>(q) * q);
    const real q3 = static_cast<real>(q2) * q;
    b.rho = static_cast<float>(b.rho + static_cast<real>(q2));
    b.rho_near = static_cast<float>(b.rho_near + q3);
    a.rho = static_cast<float>(a.rho + static_cast<real>(q2));
    a.rho_near = static_cast<float>(a.rho_near + q3);

    appendrecord(a, storedrecord::of(b.ID, r, qf.bydouble, dx, dy));
}

namespace {

// The search works on a copy of the binned particles' positions and density
// sums laid out cell by cell in the order it visits the cells (column by
// column, top to bottom), so that every cell's particles, and a cell and the
// one below it, sit next to each other in memory. The particles themselves
// are read and written only in index order, in one pass before the search
// and one after: the slot arrays are small enough to stay in cache, the
// particles are not.
struct searchslots {
    std::vector<std::int32_t> first;   // by cellindex: the cell's first slot
    std::vector<std::int32_t> id;      // by slot: the particle's index
    std::vector<std::int32_t> slotof;  // by index: the particle's slot
    std::vector<float> x, y, rho, rho_near;
    // By slot: the number of records the particle holds, and where the next
    // one goes.
    std::vector<std::int32_t> count, next;
    // By slot: the accepted candidates, bit k for the k-th slot of the
    // block, as the counting walk found them for the making walk: the own
    // and lower cells, the right and lower-right cells, and the anti-diagonal
    // right cell.
    std::vector<std::uint64_t> acceptedA, acceptedB, acceptedD;
    // By slot: bit 0 (own, right, lower and lower-right partners) and bit 1
    // (anti-diagonal partners) are set when a pair of that walk fails
    // squaresexact, so that the walk's distances must be checked.
    std::vector<std::uint8_t> uneven;
    // Whether every density sum starts where the double-precision forms
    // of the search hold (addweight): zero or in [2^-126, 2^100).
    bool sumsinrange = true;

    void load() {
        first.resize(static_cast<std::size_t>(cellcount));
        std::size_t total = 0;
        for (const grid& g : cells) total += static_cast<std::size_t>(g.numpoints);
        for (auto* v : {&id, &next}) v->resize(total);
        for (auto* v : {&acceptedA, &acceptedB, &acceptedD}) v->resize(total);
        uneven.assign(total, 0);
        count.assign(total, 0);
        // x and y have room for the eight-wide reads past the last slot.
        for (auto* v : {&x, &y}) v->resize(total + 7);
        for (auto* v : {&rho, &rho_near}) v->resize(total);
        slotof.assign(static_cast<std::size_t>(lastpoint + 1), -1);
        sumsinrange = true;
        std::int32_t s = 0;
        for (std::int32_t col = 0; col <= gridw; ++col) {
            for (std::int32_t row = 0; row <= gridh; ++row) {
                const std::int32_t c = cellindex(col, row);
                const grid& g = cells[static_cast<std::size_t>(c)];
                first[static_cast<std::size_t>(c)] = s;
                for (std::int32_t m = 0; m < g.numpoints; ++m, ++s) {
                    const std::int32_t i = g.points[static_cast<std::size_t>(m)];
                    id[static_cast<std::size_t>(s)] = i;
                    slotof[static_cast<std::size_t>(i)] = s;
                }
            }
        }
        for (std::int32_t i = 0; i <= lastpoint; ++i) {
            const std::int32_t at = slotof[static_cast<std::size_t>(i)];
            if (at < 0) continue;  // not binned: takes no part in the search
            const point& p = allpoints[i];
            const auto u = static_cast<std::size_t>(at);
            x[u] = p.x;
            y[u] = p.y;
            rho[u] = p.rho;
            rho_near[u] = p.rho_near;
            std::uint32_t b;
            __builtin_memcpy(&b, &p.rho_near, sizeof b);
            constexpr std::uint32_t lowest = 0x00800000, highest = 0x71800000;  // 2^-126, 2^100
            if (b != 0 && (b < lowest || b >= highest)) sumsinrange = false;
        }
    }

    // Places every particle's records in one run, the runs in index order,
    // so that the relaxation reads the store from front to back. Returns the
    // number of records.
    // Positions are int32: a step with more records than that is out of
    // memory (std::bad_alloc) before a position could wrap.
    std::size_t place() {
        std::size_t at = 0;
        for (std::int32_t i = 0; i <= lastpoint; ++i) {
            const std::int32_t u = slotof[static_cast<std::size_t>(i)];
            if (u < 0) continue;
            next[static_cast<std::size_t>(u)] = static_cast<std::int32_t>(at);
            at += static_cast<std::size_t>(count[static_cast<std::size_t>(u)]);
            if (at > recordstore::maxrecords) throw std::bad_alloc();
        }
        return at;
    }

    void store() const {
        for (std::int32_t i = 0; i <= lastpoint; ++i) {
            const std::int32_t at = slotof[static_cast<std::size_t>(i)];
            if (at < 0) continue;
            point& p = allpoints[i];
            const auto u = static_cast<std::size_t>(at);
            p.rho = rho[u];
            p.rho_near = rho_near[u];
            p.neighborcnt = count[u];
            p.nbrsplit = count[u];
            p.nbrfirst = next[u] - count[u];
            p.nbrsecond = 0;
        }
    }
};

searchslots slots;

// What screening found among up to 64 candidates.
struct screened {
    std::uint64_t sure = 0, unsure = 0;
    std::uint64_t inexact = 0;  // candidates that fail squaresexact
};

// pairsearch::screen eight candidates at a time, for processors with AVX2:
// the same single-precision operations, so the same verdicts.
__attribute__((target("avx2"))) screened screeneight(const float* x, const float* y, std::size_t a, std::size_t t0,
                                                     std::size_t n, float accepts, float rejects) {
    const __m256 ax = _mm256_set1_ps(x[a]), ay = _mm256_set1_ps(y[a]);
    const __m256 low = _mm256_set1_ps(accepts), high = _mm256_set1_ps(rejects);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(INT32_MAX));
    screened out;
    for (std::size_t k = 0; k < n; k += 8) {
        const __m256 dx = _mm256_sub_ps(ax, _mm256_loadu_ps(x + t0 + k));
        const __m256 dy = _mm256_sub_ps(ay, _mm256_loadu_ps(y + t0 + k));
        const __m256 dd = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
        const auto in = static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(dd, low, _CMP_LT_OQ)));
        const auto near = static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(dd, high, _CMP_LE_OQ))) & ~in;
        out.sure |= static_cast<std::uint64_t>(in) << k;
        out.unsure |= static_cast<std::uint64_t>(near) << k;
        // squaresexact, eight wide.
        const __m256 mx = _mm256_and_ps(dx, magnitude), my = _mm256_and_ps(dy, magnitude);
        const __m256 lo = _mm256_min_ps(mx, my), hi = _mm256_max_ps(mx, my);
        const __m256 even = _mm256_or_ps(_mm256_cmp_ps(_mm256_mul_ps(lo, _mm256_set1_ps(128.0f)), hi, _CMP_GE_OQ),
                                         _mm256_cmp_ps(lo, _mm256_setzero_ps(), _CMP_EQ_OQ));
        out.inexact |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_ps(even)) ^ 0xffu) << k;
    }
    const std::uint64_t keep = n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    out.sure &= keep;
    out.unsure &= keep;
    return out;
}

// How the search forms a particle's pairs (pairsearch::formof).
enum class pairform { exact, checked, extended };

// The search's pair test, on slots. The arithmetic is pairtest's, to the
// bit; only the decision which candidates to accept is reached another way.
//
// pairtest accepts a pair when dd = dx^2 + dy^2, formed at extended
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
    pairsearch()
        : x_(slots.x.data()),
          y_(slots.y.data()),
          rho_(slots.rho.data()),
          rho_near_(slots.rho_near.data()),
          id_(slots.id.data()),
          count_(slots.count.data()),
          next_(slots.next.data()),
          acceptedA_(slots.acceptedA.data()),
          acceptedB_(slots.acceptedB.data()),
          acceptedD_(slots.acceptedD.data()),
          uneven_(slots.uneven.data()),
          sumsinrange_(slots.sumsinrange),
          records_(neighbors.data()) {}

    std::uint32_t hits() const { return hits_; }
    std::uint64_t tests() const { return tests_; }

    // Counts the pairs (making = false) or makes the records (true).
    template <bool making>
    void walk() {
        for (std::int32_t col = 0; col <= gridw; ++col) {
            for (std::int32_t row = 0; row <= gridh; ++row) {
                const std::int32_t c = cellindex(col, row);
                if (cells[static_cast<std::size_t>(c)].numpoints == 0) continue;
                std::size_t a0, a1;
                range(c, a0, a1);
                const bool hasright = col < gridw;
                const bool haslower = row < gridh;
                // The lower cell's slots follow the anchor's, and the
                // lower-right cell's the right one's: a particle's candidates
                // lie in two blocks, screened whole and then taken in the
                // order pairtest would have them: own, right, lower,
                // lower-right.
                std::size_t r0 = 0, r1 = 0, l0 = a1, l1 = a1, d0 = 0, d1 = 0;
                if (hasright) range(cellindex(col + 1, row), r0, r1);
                if (haslower) range(cellindex(col, row + 1), l0, l1);
                if (hasright && haslower)
                    range(cellindex(col + 1, row + 1), d0, d1);
                else
                    d0 = d1 = r1;

                for (std::size_t s = a0; s < a1; ++s) {
                    float arho = rho_[s], arho_near = rho_near_[s];
                    const std::size_t na = l1 - (s + 1), nb = d1 - r0;
                    if (na <= 64 && nb <= 64) {
                        // The counting walk screens and keeps the accepted
                        // candidates' bits; the making walk takes them.
                        std::uint64_t A, B;
                        if (!making) {
                            const screened a = screen(s, s + 1, na), b = screen(s, r0, nb);
                            A = resolve(s, s + 1, a);
                            B = resolve(s, r0, b);
                            acceptedA_[s] = A;
                            acceptedB_[s] = B;
                            if (((A & a.inexact) | (B & b.inexact)) != 0) uneven_[s] |= 1;
                            count_[s] += popcount(A) + popcount(B);
                        } else {
                            A = acceptedA_[s];
                            B = acceptedB_[s];
                            const std::uint64_t own = lowbits(a1 - (s + 1));
                            const std::uint64_t right = lowbits(r1 - r0);
                            switch (formof(s, 1)) {
                                case pairform::exact:
                                    makeblocks<pairform::exact>(s, r0, A, own, B, right, arho, arho_near);
                                    break;
                                case pairform::checked:
                                    makeblocks<pairform::checked>(s, r0, A, own, B, right, arho, arho_near);
                                    break;
                                case pairform::extended:
                                    makeblocks<pairform::extended>(s, r0, A, own, B, right, arho, arho_near);
                                    break;
                            }
                        }
                    } else {
                        offerrange<making>(s, s + 1, a1, arho, arho_near);
                        offerrange<making>(s, r0, r1, arho, arho_near);
                        offerrange<making>(s, l0, l1, arho, arho_near);
                        offerrange<making>(s, d0, d1, arho, arho_near);
                    }
                    rho_[s] = arho;
                    rho_near_[s] = arho_near;
                }
                const std::uint64_t n = a1 - a0;
                tests_ += n * (n - 1) / 2 + n * ((r1 - r0) + (l1 - l0) + (d1 - d0));

                if (r1 > r0 && l1 > l0) {
                    // Anti-diagonal pairs. The lower particle's sums as they
                    // stand; its own turn as anchor comes next. (A particle
                    // is the lower one of one anchor only.)
                    for (std::size_t s = l0; s < l1; ++s) {
                        float arho = rho_[s], arho_near = rho_near_[s];
                        if (r1 - r0 <= 64) {
                            if (!making) {
                                const screened d = screen(s, r0, r1 - r0);
                                const std::uint64_t D = resolve(s, r0, d);
                                acceptedD_[s] = D;
                                if ((D & d.inexact) != 0) uneven_[s] |= 2;
                                count_[s] += popcount(D);
                            } else {
                                switch (formof(s, 2)) {
                                    case pairform::exact:
                                        make<pairform::exact>(s, r0, acceptedD_[s], arho, arho_near);
                                        break;
                                    case pairform::checked:
                                        make<pairform::checked>(s, r0, acceptedD_[s], arho, arho_near);
                                        break;
                                    case pairform::extended:
                                        make<pairform::extended>(s, r0, acceptedD_[s], arho, arho_near);
                                        break;
                                }
                            }
                        } else {
                            offerrange<making>(s, r0, r1, arho, arho_near);
                        }
                        rho_[s] = arho;
                        rho_near_[s] = arho_near;
                    }
                    tests_ += (l1 - l0) * (r1 - r0);
                }
            }
        }
    }

private:
    static constexpr float accepts = 625.0f - 0x1p-10f;  // h2 less the band
    static constexpr float rejects = 625.0f + 0x1p-10f;  // h2 plus the band

    static void range(std::int32_t cell, std::size_t& b, std::size_t& e) {
        b = static_cast<std::size_t>(slots.first[static_cast<std::size_t>(cell)]);
        e = b + static_cast<std::size_t>(cells[static_cast<std::size_t>(cell)].numpoints);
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

    // Bits 0 .. n - 1.
    static std::uint64_t lowbits(std::size_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

    // The candidates of slots t0 .. t0 + n - 1 (n <= 64) for slot a: bit k
    // of `sure` is set when t0 + k is surely accepted, of `unsure` when only
    // extended precision can tell. Reads up to seven slots past the end (the
    // slot arrays have room); their bits are dropped.
    screened screen(std::size_t a, std::size_t t0, std::size_t n) const {
        if constexpr (wide) return screeneight(x_, y_, a, t0, n, accepts, rejects);
        const __m128 ax = _mm_set1_ps(x_[a]), ay = _mm_set1_ps(y_[a]);
        const __m128 low = _mm_set1_ps(accepts), high = _mm_set1_ps(rejects);
        screened out;
        for (std::size_t k = 0; k < n; k += 4) {
            // The differences are pairtest's, rounded once (see
            // tests/fastarith_test.cpp); the sum of squares is the estimate.
            const __m128 dx = _mm_sub_ps(ax, _mm_loadu_ps(x_ + t0 + k));
            const __m128 dy = _mm_sub_ps(ay, _mm_loadu_ps(y_ + t0 + k));
            const __m128 dd = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
            const auto in = static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(dd, low)));
            // Neither surely in nor surely out (nor not a number).
            const auto near = static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(dd, high))) & ~in;
            out.sure |= static_cast<std::uint64_t>(in) << k;
            out.unsure |= static_cast<std::uint64_t>(near) << k;
            const auto uneven = static_cast<unsigned>(_mm_movemask_ps(squaresexact(dx, dy))) ^ 15u;
            out.inexact |= static_cast<std::uint64_t>(uneven) << k;
        }
        const std::uint64_t keep = lowbits(n);
        out.sure &= keep;
        out.unsure &= keep;
        return out;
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

    // Makes slot a's partners among its own and lower cells' slots (bits A,
    // from slot a + 1) and its right and lower-right cells' (bits B, from
    // r0) in pairtest's order: own, right, lower, lower-right.
    template <pairform form>
    void makeblocks(std::size_t a, std::size_t r0, std::uint64_t A, std::uint64_t own, std::uint64_t B,
                    std::uint64_t right, float& arho, float& arho_near) {
        make<form>(a, a + 1, A & own, arho, arho_near);
        make<form>(a, r0, B & right, arho, arho_near);
        make<form>(a, a + 1, A & ~own, arho, arho_near);
        make<form>(a, r0, B & ~right, arho, arho_near);
    }

    // Makes, in slot order, the records of the accepted candidates t0 + k
    // for the bits k of `accepted`, into slot a's run: in double precision
    // (pairarith.h) or at extended precision.
    template <pairform form>
    void make(std::size_t a, std::size_t t0, std::uint64_t accepted, float& arho, float& arho_near) {
        // No test for an empty set: whether a block has partners is as good
        // as random, and the loop's own test does the job. The cursor is
        // kept here: written through the record pointer it would be reloaded
        // after every record.
        storedrecord* out = records_ + next_[a];
        for (; accepted != 0; accepted &= accepted - 1) {
            const std::size_t b = t0 + static_cast<std::size_t>(__builtin_ctzll(accepted));
            const storedrecord n = form == pairform::extended
                                       ? accept(a, b, arho, arho_near)
                                       : acceptfast<form == pairform::checked>(a, b, arho, arho_near);
            // One 16-byte store instead of four.
            float j;
            __builtin_memcpy(&j, &n.j, sizeof j);
            _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_setr_ps(j, n.lng, n.dx, n.dy));
            ++out;
        }
        next_[a] = static_cast<std::int32_t>(out - records_);
    }

    // accept in double precision, for density sums in addweight's range:
    // the same bits with no x87 arithmetic (but in the rare cases that the
    // proofs leave to it) and no trip through memory between the two kinds
    // of register. `checked`: the pair may fail squaresexact, and its
    // distance is checked instead (0.9% of pairs at 20,000 particles fail,
    // and 13% of particles have one; the check costs less than taking those
    // particles' pairs at extended precision).
    template <bool checked>
    storedrecord acceptfast(std::size_t a, std::size_t b, float& arho, float& arho_near) {
        ++hits_;
        const float dx = x_[a] - x_[b];  // as in screen
        const float dy = y_[a] - y_[b];
        float r;
        if (!checked)
            r = distanceofsquares(dx, dy);
        else if (__builtin_expect(!distancechecked(dx, dy, r), 0))
            r = distanceextended(dx, dy);
        // qofdistanceformed written out: returning the pair through a
        // struct cost this path 3%.
        const double u = qbydouble(r);
        // u <= 1 always holds here: r is a square root, never negative.
        const bool bydouble = u >= 0x1p-10 && !nearfloatmidpoint(u);
        const float q = bydouble ? static_cast<float>(u) : qofdistanceextended(r);
        const float q2 = q * q;  // exact product rounded once, as above
        const double q3 = static_cast<double>(q2) * q;  // exact
        rho_[b] = rho_[b] + q2;  // one addition of two floats, as above
        rho_near_[b] = addweight(rho_near_[b], q3);
        arho = arho + q2;
        arho_near = addweight(arho_near, q3);
        return storedrecord::of(id_[b], r, bydouble, dx, dy);
    }

    // Offers the particles of slots t0 .. t1 - 1, in order, to slot a.
    template <bool making>
    void offerrange(std::size_t a, std::size_t t0, std::size_t t1, float& arho, float& arho_near) {
        while (t0 < t1) {
            const std::size_t n = std::min<std::size_t>(t1 - t0, 64);
            const std::uint64_t accepted = resolve(a, t0, screen(a, t0, n));
            if (making)
                make<pairform::extended>(a, t0, accepted, arho, arho_near);
            else
                count_[a] += popcount(accepted);
            t0 += n;
        }
    }

    // Steps 5 to 8 of pairtest for an accepted pair (a, b); returns the
    // record.
    storedrecord accept(std::size_t a, std::size_t b, float& arho, float& arho_near) {
        ++hits_;
        const float dx = x_[a] - x_[b];  // as in screen
        const float dy = y_[a] - y_[b];
        const float r = distanceextended(dx, dy);
        const qformed qf = qofdistanceformed(r);
        const float q = qf.q;
        const float q2 = q * q;  // exact product rounded once, as above
        const real q3 = static_cast<real>(q2) * q;
        rho_[b] = rho_[b] + q2;  // one addition of two floats, as above
        rho_near_[b] = static_cast<float>(rho_near_[b] + q3);
        arho = arho + q2;
        arho_near = static_cast<float>(arho_near + q3);
        return storedrecord::of(id_[b], r, qf.bydouble, dx, dy);
    }

    const float* x_;
    const float* y_;
    float* rho_;
    float* rho_near_;
    const std::int32_t* id_;
    std::int32_t* count_;
    std::int32_t* next_;
    std::uint64_t* acceptedA_;
    std::uint64_t* acceptedB_;
    std::uint64_t* acceptedD_;
    std::uint8_t* uneven_;
    bool sumsinrange_;
    storedrecord* records_;
    std::uint32_t hits_ = 0;
    std::uint64_t tests_ = 0;
};

// Each pair of touching cells is served from one anchor: the anchor pairs its
// particles with its own later particles and with its right, lower and
// lower-right cells; the anti-diagonal pair (lower with right) comes after.
// Columns are the outer loop, so successive anchors are vertical neighbours.
template <bool wide>
void search() {
    slots.load();
    pairsearch<wide> counting;
    counting.template walk<false>();
    neighbors.discardandresize(slots.place());
    pairsearch<wide> making;
    making.template walk<true>();
    slots.store();
    pairtests += static_cast<std::uint32_t>(making.tests());
    pairhits += making.hits();
}

// The search compiled twice, everything it calls inlined: for any x86-64,
// and for processors with AVX2, whose three-operand forms of the same SSE
// instructions save register copies (9% of the search at 20,000 particles),
// and with the bit instructions (popcnt, tzcnt, blsr) that came with it (1% at
// 20,000, 3.5% at 50,000). The arithmetic is the same instructions on the same operands, so the bits
// are too (tests/search_test.cpp runs a scene both ways).
__attribute__((flatten)) void searchbaseline() { search<false>(); }
__attribute__((target("avx2,popcnt,bmi,bmi2"), flatten)) void searchavx2() { search<true>(); }

// AVX2 and the bit instructions that came with it (every such processor has
// them; the test is for completeness).
bool hasavx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2");
}

}  // namespace

bool searchwithavx2 = hasavx2();

void searchneighbors() {
    if (searchwithavx2)
        searchavx2();
    else
        searchbaseline();
}

namespace {

// What the relaxation reads and writes of every particle, by index, packed
// so that the other particle of a record costs one cache line at most.
struct relaxstate {
    float press, press_near, fx, fy;
};
std::vector<relaxstate> relaxed;

}  // namespace

void report(platform::input& in, platform::console& out) {
    if (in.keyhit(platform::key_space) == 0) return;
    out.printline("||||||||||||||||||||||||||||||||||||||");
    out.printline("Simulation Statistics");

    const std::int32_t misses = signed32(pairtests - pairhits);
    const std::int32_t particles = lastpoint + 1;
    const float perparticle = static_cast<float>(static_cast<real>(misses) / particles);
    out.printline(std::to_string(misses) + " misses for " + std::to_string(particles) + " particles = " +
                  floattext(perparticle) + " misses per particle!");

    // Every particle but the last contributes its record count minus one,
    // and the sum is divided by one less than the number of terms: the
    // figures are the program's own, kept exactly as users know them.
    float sum = 0;
    const std::int32_t last = lastpoint;
    for (std::int32_t i = 0; i < last; ++i)
        sum = static_cast<float>(sum + static_cast<real>(allpoints[i].neighborcnt - 1));
    const float average = static_cast<float>(static_cast<real>(sum) / (static_cast<real>(last) - 1));
    out.printline("The average number of neighbors per particle is " + floattext(average));

    const real ratio = (static_cast<real>(misses) / last) / average;
    const real percent = (1 - ratio) * 100;
    out.printline("I guess a correct neighbor " + std::to_string(truncint(static_cast<double>(percent))) + "% of the time");
    out.printline("");
}

void relax() {
    // q and q2 of up to qbatch records at a time (two more for formq's
    // last pair).
    alignas(16) float qs[qbatch + 2], q2s[qbatch + 2];
    pairtests = 0;
    pairhits = 0;

    relaxed.resize(static_cast<std::size_t>(lastpoint + 1));
    for (std::int32_t i = 0; i <= lastpoint; ++i) {
        point& p = allpoints[i];
        p.press = static_cast<float>(static_cast<real>(k) * (static_cast<real>(p.rho) - rest_density));
        p.press_near = static_cast<float>(static_cast<real>(k_near) * p.rho_near);
        relaxed[static_cast<std::size_t>(i)] = relaxstate{p.press, p.press_near, p.fx, p.fy};
    }

    for (std::int32_t i = 0; i <= lastpoint; ++i) {
        point& a = allpoints[i];
        relaxstate& ra = relaxed[static_cast<std::size_t>(i)];
        const real pa = ra.press, pna = ra.press_near;
        real sx = 0, sy = 0;
        // The list in its (at most two) runs of the store, in slot order.
        const std::int32_t len1 = std::min(a.nbrsplit, a.neighborcnt);
        const std::int32_t runs[2][2] = {{a.nbrfirst, len1}, {a.nbrsecond, a.neighborcnt - len1}};
        for (const auto& run : runs) {
            for (std::int32_t done = 0; done < run[1]; done += qbatch) {
                storedrecord* n = neighbors.data() + run[0] + done;
                const std::int32_t count = std::min(run[1] - done, qbatch);
                formq(n, count, qs, q2s);
                for (std::int32_t m = 0; m < count; ++m, ++n) {
                    relaxstate& b = relaxed[static_cast<std::size_t>(n->j)];
                    const float q = qs[m], q2 = q2s[m];
                    real D = q * (pa + b.press) + q2 * (pna + b.press_near);
                    // Coincident particles have no direction between them:
                    // the pair gets length 1 (its dx, dy are 0, so it moves
                    // nothing) and the holder steps one pixel right, which
                    // separates the two. The store marks the 1 as once zero,
                    // keeping q = 1 (and a second relaxation sees length 1).
                    // A negative length is the distance of a record whose q
                    // took the extended form.
                    //
                    // The sign is tested on the bits and the division
                    // reads the length from the record through a volatile
                    // access: otherwise GCC loads it once into an SSE
                    // register for the test and hands it to the x87 unit
                    // through a stack slot, which cost 6% of the relaxation.
                    std::int32_t lbits;
                    __builtin_memcpy(&lbits, &n->lng, sizeof lbits);
                    if (__builtin_expect(lbits > 0, 1)) {
                        D = D / *static_cast<const volatile float*>(&n->lng);
                    } else {
                        if (n->lng == 0) {
                            n->lng = storedrecord::relaxedzero;
                            a.x = static_cast<float>(static_cast<real>(a.x) + 1);
                        }
                        D = D / n->length();
                    }
                    const real ux = -static_cast<real>(n->dx) * D;
                    const real uy = -static_cast<real>(n->dy) * D;
                    b.fx = static_cast<float>(b.fx + ux);
                    b.fy = static_cast<float>(b.fy + uy);
                    sx += ux;
                    sy += uy;
                }
            }
        }
        ra.fx = static_cast<float>(ra.fx - sx);
        ra.fy = static_cast<float>(ra.fy - sy);
    }

    for (std::int32_t i = 0; i <= lastpoint; ++i) {
        point& p = allpoints[i];
        const relaxstate& r = relaxed[static_cast<std::size_t>(i)];
        p.fx = r.fx;
        p.fy = r.fy;
    }

    for (grid& c : cells) c.numpoints = 0;
}

void step(platform::input& in, platform::console& out) {
    integrate(in);
    searchneighbors();
    report(in, out);
    relax();
}

}  // namespace fluid
