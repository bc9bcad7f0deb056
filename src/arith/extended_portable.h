// The model's extended precision in plain C++: the x87 extended format's
// arithmetic (a 64-bit significand with its leading bit explicit, a 15-bit
// exponent, gradual underflow, ties to even) worked on integers, for
// processors and compilers without that format. Every operation gives the
// bits the x87 unit gives with its precision set to 64 bits (the default on
// every platform that uses it), NaNs included: tests/arith/extended_test.cpp
// compares the two operation by operation.
//
// Needs a compiler with unsigned __int128 (GCC, Clang).
#pragma once

#include <cstdint>
#include <cstring>

namespace fluid {

class portablereal {
public:
    portablereal() = default;  // uninitialised, as a long double is
    portablereal(float v) { *this = fromfloat(v); }
    portablereal(double v) { *this = fromdouble(v); }
    portablereal(int v) { *this = fromint(v); }
    portablereal(long v) { *this = fromint64(static_cast<std::int64_t>(v)); }
    portablereal(long long v) { *this = fromint64(static_cast<std::int64_t>(v)); }
    portablereal(unsigned v) { *this = fromint64(static_cast<std::int64_t>(v)); }

    explicit operator float() const { return tofloat(); }
    explicit operator double() const { return todouble(); }

    friend portablereal operator+(const portablereal& a, const portablereal& b) { return add(a, b, false); }
    friend portablereal operator-(const portablereal& a, const portablereal& b) { return add(a, b, true); }
    friend portablereal operator*(const portablereal& a, const portablereal& b) { return mul(a, b); }
    friend portablereal operator/(const portablereal& a, const portablereal& b) { return div(a, b); }
    portablereal operator-() const {
        portablereal r = *this;
        r.neg_ = !r.neg_;
        return r;
    }
    portablereal& operator+=(const portablereal& b) { return *this = *this + b; }
    portablereal& operator-=(const portablereal& b) { return *this = *this - b; }
    portablereal& operator*=(const portablereal& b) { return *this = *this * b; }
    portablereal& operator/=(const portablereal& b) { return *this = *this / b; }

    friend bool operator<(const portablereal& a, const portablereal& b) { return compare(a, b) == less; }
    friend bool operator>(const portablereal& a, const portablereal& b) { return compare(b, a) == less; }
    friend bool operator<=(const portablereal& a, const portablereal& b) {
        const int c = compare(a, b);
        return c == less || c == equal;
    }
    friend bool operator>=(const portablereal& a, const portablereal& b) { return b <= a; }
    friend bool operator==(const portablereal& a, const portablereal& b) { return compare(a, b) == equal; }
    friend bool operator!=(const portablereal& a, const portablereal& b) { return compare(a, b) != equal; }

    // The value's fields as the x87 unit stores it (80 bits): the sign and
    // biased exponent, and the significand with its leading bit.
    std::uint16_t signexponent() const;
    std::uint64_t significand() const;

private:
    enum kind : std::uint8_t { finite, zero, infinite, nan };
    enum { less, equal, greater, unordered };

    // A finite nonzero value is sig * 2^(exp - 63) with the leading bit of
    // sig set (values below the least normal, 2^-16382, are held this way
    // too, rounded to the coarser steps of the format's subnormals). A NaN
    // keeps its significand (leading and quiet bits set) and sign.
    static constexpr std::int32_t minexp = -16382;  // least normal exponent
    static constexpr std::int32_t maxexp = 16383;
    static constexpr std::uint64_t top = std::uint64_t{1} << 63;
    static constexpr std::uint64_t quiet = std::uint64_t{1} << 62;
    static constexpr std::uint64_t indefinite = top | quiet;  // default NaN, with the sign set

    std::uint64_t sig_;
    std::int32_t exp_;
    bool neg_;
    kind kind_;

    static portablereal make(kind k, bool neg, std::int32_t exp, std::uint64_t sig) {
        portablereal r;
        r.kind_ = k;
        r.neg_ = neg;
        r.exp_ = exp;
        r.sig_ = sig;
        return r;
    }
    static portablereal makenan(bool neg, std::uint64_t sig) { return make(nan, neg, 0, sig | indefinite); }

    __extension__ typedef unsigned __int128 u128;

    static int clz64(std::uint64_t v) { return __builtin_clzll(v); }
    static int clz128(u128 v) {
        const auto hi = static_cast<std::uint64_t>(v >> 64);
        return hi != 0 ? clz64(hi) : 64 + clz64(static_cast<std::uint64_t>(v));
    }

    // The value m * 2^(exp - 127) (m normalised, bit 127 set; `sticky`: some
    // nonzero bits lie below m) rounded to the format, ties to even.
    static portablereal round(bool neg, std::int32_t exp, u128 m, bool sticky) {
        if (exp < minexp) {
            // Subnormal: the steps are 2^(minexp - 63), so fewer bits stay.
            const std::int32_t shift = minexp - exp;
            if (shift >= 127) return make(zero, neg, 0, 0);  // below half the least step
            const u128 lost = m & ((u128{1} << shift) - 1);
            m >>= shift;
            sticky = sticky || lost != 0;
            exp = minexp;
        }
        auto sig = static_cast<std::uint64_t>(m >> 64);
        const auto rest = static_cast<std::uint64_t>(m);
        const bool up = rest > top || (rest == top && (sticky || (sig & 1) != 0));
        if (up && ++sig == 0) {
            sig = top;
            ++exp;
        }
        if (sig == 0) return make(zero, neg, 0, 0);
        if (exp > maxexp) return make(infinite, neg, 0, 0);
        const int z = clz64(sig);  // nonzero only for subnormals
        return make(finite, neg, exp - z, sig << z);
    }

    static portablereal fromint64(std::int64_t v) {
        if (v == 0) return make(zero, false, 0, 0);
        const bool neg = v < 0;
        const std::uint64_t m = neg ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        const int z = clz64(m);
        return make(finite, neg, 63 - z, m << z);
    }
    static portablereal fromint(int v) { return fromint64(v); }

    // A binary format's fields (p bits of precision with the leading one
    // implicit, exponent bias `bias`) widened exactly.
    template <int p, int expbits>
    static portablereal widen(std::uint64_t b) {
        constexpr int bias = (1 << (expbits - 1)) - 1;
        const bool neg = (b >> (p - 1 + expbits)) != 0;
        const auto e = static_cast<std::int32_t>((b >> (p - 1)) & ((1u << expbits) - 1));
        const std::uint64_t f = b & ((std::uint64_t{1} << (p - 1)) - 1);
        if (e == (1 << expbits) - 1) {
            if (f == 0) return make(infinite, neg, 0, 0);
            return makenan(neg, f << (64 - p));  // quietened, as loading one does
        }
        if (e == 0) {
            if (f == 0) return make(zero, neg, 0, 0);
            const int z = clz64(f);
            return make(finite, neg, 1 - bias - (z - (64 - p)), f << z);
        }
        return make(finite, neg, e - bias, (f << (64 - p)) | top);
    }
    static portablereal fromfloat(float v) {
        std::uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return widen<24, 8>(b);
    }
    static portablereal fromdouble(double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return widen<53, 11>(b);
    }

    // The value rounded to a binary format's bits, ties to even.
    template <int p, int expbits>
    std::uint64_t narrow() const {
        constexpr int bias = (1 << (expbits - 1)) - 1;
        constexpr std::uint64_t infbits = ((std::uint64_t{1} << expbits) - 1) << (p - 1);
        const std::uint64_t sign = neg_ ? std::uint64_t{1} << (p - 1 + expbits) : 0;
        switch (kind_) {
            case zero:
                return sign;
            case infinite:
                return sign | infbits;
            case nan:
                return sign | infbits | ((sig_ & ~top) >> (64 - p)) | (std::uint64_t{1} << (p - 2));
            case finite:
                break;
        }
        // Bits to drop from the 64: 64 - p for a normal result, more below
        // the least normal exponent 1 - bias.
        std::int32_t drop = 64 - p;
        std::int32_t biased = exp_ + bias;
        if (biased >= (1 << expbits) - 1) return sign | infbits;
        if (biased < 1) {
            drop += 1 - biased;
            biased = 0;
            if (drop > 64) return sign;  // below half the least subnormal
        }
        std::uint64_t m;
        if (drop == 64) {
            // Only the rounding bit is left: up when above half; exactly
            // half goes to the even neighbour, zero.
            m = sig_ > top ? 1 : 0;
        } else {
            const std::uint64_t half = std::uint64_t{1} << (drop - 1);
            const std::uint64_t rest = sig_ & ((half << 1) - 1);
            m = sig_ >> drop;
            if (rest > half || (rest == half && (m & 1) != 0)) ++m;
        }
        // For a normal value m holds the leading bit (bit p - 1): adding the
        // fields lets a carry out of the significand raise the exponent, up
        // to the infinity's bits. A subnormal rounding up to the least
        // normal carries into the exponent the same way.
        if (biased == 0) return sign | m;
        const std::uint64_t b = (static_cast<std::uint64_t>(biased - 1) << (p - 1)) + m;
        return sign | (b >= infbits ? infbits : b);
    }
    __attribute__((noinline)) float tofloat() const {
        const auto b = static_cast<std::uint32_t>(narrow<24, 8>());
        float v;
        std::memcpy(&v, &b, sizeof v);
        return v;
    }
    __attribute__((noinline)) double todouble() const {
        const std::uint64_t b = narrow<53, 11>();
        double v;
        std::memcpy(&v, &b, sizeof v);
        return v;
    }

    // The NaN an operation with a NaN operand gives: the one with the
    // larger significand, the positive one on a tie (whatever the order of
    // the operands).
    static portablereal pickn(const portablereal& a, const portablereal& b) {
        if (a.kind_ != nan) return b;
        if (b.kind_ != nan) return a;
        if (a.sig_ != b.sig_) return b.sig_ > a.sig_ ? b : a;
        return a.neg_ ? b : a;
    }

    // Out of line: the operations are large, and the simulation's hot
    // loops take them only on their rare paths.
    __attribute__((noinline)) static portablereal add(const portablereal& a, const portablereal& bin, bool subtract) {
        portablereal b = bin;
        if (subtract) b.neg_ = !b.neg_;
        if (__builtin_expect((a.kind_ | b.kind_) != finite, 0)) {
            if (a.kind_ == nan || b.kind_ == nan) return pickn(a, bin);
            if (a.kind_ == infinite) {
                if (b.kind_ == infinite && a.neg_ != b.neg_) return makenan(true, 0);
                return a;
            }
            if (b.kind_ == infinite) return b;
            if (a.kind_ == zero) {
                if (b.kind_ == zero) return make(zero, a.neg_ && b.neg_, 0, 0);
                return b;
            }
            return a;  // b is zero
        }
        // x: the larger in magnitude.
        const bool swap = b.exp_ > a.exp_ || (b.exp_ == a.exp_ && b.sig_ > a.sig_);
        const portablereal& x = swap ? b : a;
        const portablereal& y = swap ? a : b;
        const std::int32_t d = x.exp_ - y.exp_;
        // Both at bit 126 and below, with room for a carry; y shifted right
        // by d, its lost bits kept as a sticky bit. 62 bits below x's last
        // one make the result exact, or rounded as if exact, whatever d.
        const u128 mx = static_cast<u128>(x.sig_) << 63;
        u128 my = static_cast<u128>(y.sig_) << 63;
        bool sticky = false;
        if (d >= 127) {
            my = 0;
            sticky = true;
        } else if (d > 0) {
            sticky = (my & ((u128{1} << d) - 1)) != 0;
            my >>= d;
        }
        u128 m;
        if (x.neg_ == y.neg_) {
            m = mx + my;
        } else {
            // A sticky bit below counts as part of a borrow: x - y is then a
            // little less than mx - my; lowering the result by one unit at
            // bit 0 keeps both the direction and the stickiness.
            m = mx - my - (sticky ? 1 : 0);
            if (m == 0) return make(zero, false, 0, 0);  // exact cancellation: +0
        }
        const int z = clz128(m);
        return round(x.neg_, x.exp_ + 1 - z, m << z, sticky);
    }

    __attribute__((noinline)) static portablereal mul(const portablereal& a, const portablereal& b) {
        const bool neg = a.neg_ != b.neg_;
        if (__builtin_expect((a.kind_ | b.kind_) != finite, 0)) {
            if (a.kind_ == nan || b.kind_ == nan) return pickn(a, b);
            if ((a.kind_ == infinite && b.kind_ == zero) || (a.kind_ == zero && b.kind_ == infinite))
                return makenan(true, 0);
            if (a.kind_ == infinite || b.kind_ == infinite) return make(infinite, neg, 0, 0);
            return make(zero, neg, 0, 0);
        }
        const u128 m = static_cast<u128>(a.sig_) * b.sig_;  // in [2^126, 2^128)
        const int z = clz128(m);
        return round(neg, a.exp_ + b.exp_ + 1 - z, m << z, false);
    }

    __attribute__((noinline)) static portablereal div(const portablereal& a, const portablereal& b) {
        const bool neg = a.neg_ != b.neg_;
        if (__builtin_expect((a.kind_ | b.kind_) != finite, 0)) {
            if (a.kind_ == nan || b.kind_ == nan) return pickn(a, b);
            if (a.kind_ == b.kind_) return makenan(true, 0);  // 0/0, inf/inf
            if (a.kind_ == infinite || b.kind_ == zero) return make(infinite, neg, 0, 0);
            return make(zero, neg, 0, 0);  // 0/x, x/inf
        }
        // q = (a.sig << s) / b.sig has 64 bits exactly: s = 64 when
        // a.sig < b.sig, 63 otherwise; its remainder decides the rounding,
        // and the quotient with two more bits (one rounding, one sticky)
        // goes to round().
        const int s = a.sig_ < b.sig_ ? 64 : 63;
        const u128 n = static_cast<u128>(a.sig_) << s;
        const auto q = static_cast<std::uint64_t>(n / b.sig_);
        const auto r = static_cast<std::uint64_t>(n % b.sig_);
        // 2r against b.sig: the half bit and whether anything lies below it.
        const u128 twice = static_cast<u128>(r) * 2;
        const u128 halfbit = twice >= b.sig_ ? 1 : 0;
        const bool sticky = twice != (halfbit ? static_cast<u128>(b.sig_) : 0);
        const u128 m = (static_cast<u128>(q) << 64) | (halfbit << 63);
        // The value is q * 2^(a.exp - b.exp - (s - 63)) in units where q's
        // leading bit is bit 63.
        return round(neg, a.exp_ - b.exp_ - (s - 63), m, sticky);
    }

    static int compare(const portablereal& a, const portablereal& b) {
        if (a.kind_ == nan || b.kind_ == nan) return unordered;
        if (a.kind_ == zero && b.kind_ == zero) return equal;
        if (a.neg_ != b.neg_) return a.neg_ ? less : greater;
        // Same sign: compare magnitudes, zero < finite < infinite.
        int m;
        if (a.kind_ != b.kind_) {
            const int ra = a.kind_ == zero ? 0 : a.kind_ == finite ? 1 : 2;
            const int rb = b.kind_ == zero ? 0 : b.kind_ == finite ? 1 : 2;
            m = ra < rb ? -1 : ra > rb ? 1 : 0;
        } else if (a.kind_ == infinite) {
            m = 0;
        } else if (a.exp_ != b.exp_) {
            m = a.exp_ < b.exp_ ? -1 : 1;
        } else {
            m = a.sig_ < b.sig_ ? -1 : a.sig_ > b.sig_ ? 1 : 0;
        }
        if (a.neg_) m = -m;
        return m < 0 ? less : m > 0 ? greater : equal;
    }
};

inline std::uint16_t portablereal::signexponent() const {
    const std::uint16_t s = neg_ ? 0x8000 : 0;
    switch (kind_) {
        case zero:
            return s;
        case infinite:
        case nan:
            return s | 0x7fff;
        case finite:
            break;
    }
    if (exp_ < minexp) return s;  // subnormal
    return static_cast<std::uint16_t>(s | (exp_ + maxexp));
}

inline std::uint64_t portablereal::significand() const {
    switch (kind_) {
        case zero:
            return 0;
        case infinite:
            return top;
        case nan:
            return sig_;
        case finite:
            break;
    }
    if (exp_ < minexp) return sig_ >> (minexp - exp_);
    return sig_;
}

}  // namespace fluid
