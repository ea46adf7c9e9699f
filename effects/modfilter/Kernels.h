#pragma once
// The filter types of a MultiFilter unit as kernels that run a whole block
// with the unit's states in registers. Each kernel
//   - loads the unit's states and resonance terms on construction and writes
//     the states back with store();
//   - computes the terms that depend only on the cutoff coefficients g once
//     per host frame (coef), shared by the two steps of the oversampled mode;
//   - filters one frame per step().
// Both lanes run in one Vec, every formula in the order the scalar one has,
// so a block gives the same bits as frame-by-frame processing. MultiFilter::
// processSample runs one kernel step, which keeps the two paths identical.

#include <cstdint>

#include "effects/modfilter/Lanes.h"
#include "effects/modfilter/MultiFilter.h"

namespace ModFilter::kernels {

// pi as a float, used in double.
inline constexpr double piF = 3.1415927410125732;

// Saturation gain of the 2-pole resonance loop.
inline Vec saturation2(Vec v) { return 1.0 / (0.5329686235104 * v * v + 1.1605589854) + 0.1071000671; }

// Saturation gain of the 4-pole loop; the two forms meet at |u| = 3. The
// second form is only computed when a lane needs it.
inline Vec saturation4(Vec u)
{
    const Vec rational = 1.0 / (0.37011709966 * u * u + 1.1605589854) + 0.1071000671;
    const Vec m = absolute(u);
    const Mask beyond = m > 3.0;
    if (!anyLane(beyond))
        return rational;
    return select(beyond, 0.9892117240840131 / m, rational);
}

// Type 0 and any unknown type: the input, no state.
struct Bypass {
    struct Coef {};
    explicit Bypass(const MultiFilter&) {}
    Coef coef(Vec) const { return {}; }
    Vec step(Vec x, const Coef&) { return x; }
    void store(MultiFilter&) const {}
};

// LP2, HP2, BP2, Notch2: the 2-pole loop, G1 = 1/(g + 1), G = g G1,
// B = G - G², with the type's input gain (G², G² - 2G + 1, B, 2B).
struct TwoPole {
    struct Coef {
        Vec g, G1, G, B, inputGain;
    };
    explicit TwoPole(const MultiFilter& unit)
        : s1(toVec(unit.twoPoleState[0])), s2(toVec(unit.twoPoleState[1])),
          feedback(toVec(unit.type == Notch2 ? unit.notchFeedback : unit.twoPoleFeedback)),
          offset(splat(unit.saturationOffset)), type(unit.type)
    {
    }
    [[gnu::always_inline]] Coef coef(Vec g) const
    {
        const Vec G1 = 1.0 / (g + 1.0);
        const Vec G = g * G1;
        const Vec B = G - G * G;
        Vec inputGain;
        switch (type) {
        case LP2: inputGain = G * G; break;
        case HP2: inputGain = G * G - 2.0 * G + 1.0; break;
        case BP2: inputGain = B; break;
        default: inputGain = 2.0 * B; break; // Notch2: x - 2Bx
        }
        return {g, G1, G, B, inputGain};
    }
    [[gnu::always_inline]] Vec step(Vec x, const Coef& c)
    {
        const Vec S = (c.G * s1 + s2) * c.G1;
        const Vec K = feedback * saturation2(s2 + offset);
        const Vec den = 1.0 - c.B * K;
        Vec y;
        switch (type) {
        case LP2:
            y = (c.inputGain * x + S) / den;
            s1 = 2.0 * ((x - K * y) * c.g + s1) * c.G1 - s1;
            s2 = 2.0 * y - s2;
            break;
        case HP2:
            y = (c.inputGain * x + S) / den;
            s1 = 2.0 * ((x - K * y) * c.g + s1) * c.G1 - s1;
            s2 = 2.0 * (y - x) - s2;
            break;
        case BP2:
            y = (c.inputGain * x + S) / den;
            s1 = 2.0 * (s1 - (x + K * y) * c.g) * c.G1 - s1;
            s2 = 2.0 * y - s2;
            break;
        default: // Notch2
            y = (x - c.inputGain * x + S) / den;
            s1 = 2.0 * ((2.0 * x - K * y) * c.g + s1) * c.G1 - s1;
            s2 = 2.0 * (y - x) - s2;
            break;
        }
        return y;
    }
    void store(MultiFilter& unit) const
    {
        unit.twoPoleState[0] = toPair(s1);
        unit.twoPoleState[1] = toPair(s2);
    }
    Vec s1, s2, feedback, offset;
    std::int32_t type;
};

// The 4-pole types share the ladder states l1..l4, the feedback k and the
// make-up gain m.
struct Ladder {
    explicit Ladder(const MultiFilter& unit)
        : l1(toVec(unit.ladderState[0])), l2(toVec(unit.ladderState[1])), l3(toVec(unit.ladderState[2])),
          l4(toVec(unit.ladderState[3])), k(toVec(unit.ladderFeedback)), m(toVec(unit.ladderMakeup)),
          offset(splat(unit.saturationOffset))
    {
    }
    void store(MultiFilter& unit) const
    {
        unit.ladderState[0] = toPair(l1);
        unit.ladderState[1] = toPair(l2);
        unit.ladderState[2] = toPair(l3);
        unit.ladderState[3] = toPair(l4);
    }
    Vec l1, l2, l3, l4, k, m, offset;
};

// LP4: four low-pass stages; P = G⁴ n.
struct Lowpass4 : Ladder {
    struct Coef {
        Vec g, G1, G, G4;
    };
    using Ladder::Ladder;
    [[gnu::always_inline]] Coef coef(Vec g) const
    {
        const Vec G1 = 1.0 / (g + 1.0);
        const Vec G = g * G1;
        return {g, G1, G, G * G * (G * G)};
    }
    [[gnu::always_inline]] Vec step(Vec x, const Coef& c)
    {
        const Vec n = saturation4(x - k * l4 + offset);
        const Vec P = c.G4 * n;
        const Vec S4 = (((c.G * l1 + l2) * c.G + l3) * c.G + l4) * c.G1;
        const Vec y = (P * x + S4) / (1.0 + P * k);
        const Vec t1 = ((x - k * y) * n * c.g + l1) * c.G1;
        const Vec t2 = (c.g * t1 + l2) * c.G1;
        const Vec t3 = (c.g * t2 + l3) * c.G1;
        l1 = 2.0 * t1 - l1;
        l2 = 2.0 * t2 - l2;
        l3 = 2.0 * t3 - l3;
        l4 = 2.0 * y - l4;
        return m * y;
    }
};

// HP4: four high-pass stages; the loop input is estimated with the previous
// sample's saturation gain (ladderShape). P = G1⁴ n.
struct Highpass4 : Ladder {
    struct Coef {
        Vec G1, G1to4, twoG;
    };
    explicit Highpass4(const MultiFilter& unit) : Ladder(unit), shape(toVec(unit.ladderShape)) {}
    [[gnu::always_inline]] Coef coef(Vec g) const
    {
        const Vec G1 = 1.0 / (g + 1.0);
        return {G1, G1 * G1 * (G1 * G1), 2.0 * g};
    }
    [[gnu::always_inline]] Vec step(Vec x, const Coef& c)
    {
        const Vec u = (x + k * (l1 + l2 + l3 + l4)) / (1.0 + k * shape) + offset;
        const Vec n = saturation4(u);
        shape = n;
        const Vec P = c.G1to4 * n;
        const Vec S4 = (((c.G1 * l1 + l2) * c.G1 + l3) * c.G1 + l4) * c.G1;
        const Vec y = (P * x - S4) / (1.0 + P * k);
        const Vec t1 = ((x - k * y) * n - l1) * c.G1;
        const Vec t2 = (t1 - l2) * c.G1;
        const Vec t3 = (t2 - l3) * c.G1;
        l1 = l1 + c.twoG * t1;
        l2 = l2 + c.twoG * t2;
        l3 = l3 + c.twoG * t3;
        l4 = l4 + c.twoG * y;
        return m * y;
    }
    void store(MultiFilter& unit) const
    {
        Ladder::store(unit);
        unit.ladderShape = toPair(shape);
    }
    Vec shape;
};

// BP4: low-pass, high-pass, low-pass, high-pass stages; P = (G G1)² n.
struct Bandpass4 : Ladder {
    struct Coef {
        Vec g, G1, G, GG1squared, twoG;
    };
    using Ladder::Ladder;
    [[gnu::always_inline]] Coef coef(Vec g) const
    {
        const Vec G1 = 1.0 / (g + 1.0);
        const Vec G = g * G1;
        const Vec GG1 = G * G1;
        return {g, G1, G, GG1 * GG1, 2.0 * g};
    }
    [[gnu::always_inline]] Vec step(Vec x, const Coef& c)
    {
        const Vec n = saturation4(x + k * (l3 - l4) + offset);
        const Vec P = c.GG1squared * n;
        const Vec S4 = (((c.G1 * l1 - l2) * c.G + l3) * c.G1 - l4) * c.G1;
        const Vec y = (P * x + S4) / (1.0 - P * k);
        const Vec t1 = ((x + k * y) * n * c.g + l1) * c.G1;
        const Vec t2 = (t1 - l2) * c.G1;
        const Vec t3 = (c.g * t2 + l3) * c.G1;
        l1 = 2.0 * t1 - l1;
        l2 = l2 + c.twoG * t2;
        l3 = 2.0 * t3 - l3;
        l4 = l4 + c.twoG * y;
        return m * y;
    }
};

// AP4+ and AP4-: four allpass stages (a + z⁻¹)/(1 + a z⁻¹), a = (g - 2)/(g + 2),
// feedback f around them; the loop's denominator 1 - f a⁴ depends on g alone.
struct Allpass4 {
    struct Coef {
        Vec a, A, den;
    };
    explicit Allpass4(const MultiFilter& unit)
        : r1(toVec(unit.allpassState[0])), r2(toVec(unit.allpassState[1])), r3(toVec(unit.allpassState[2])),
          r4(toVec(unit.allpassState[3])), f(unit.allpassFeedback), gain(unit.allpassGain)
    {
    }
    [[gnu::always_inline]] Coef coef(Vec g) const
    {
        const Vec a = (g - 2.0) / (g + 2.0);
        const Vec A = a * a * (a * a);
        return {a, A, 1.0 - f * A};
    }
    [[gnu::always_inline]] Vec step(Vec x, const Coef& c)
    {
        const Vec a = c.a;
        const Vec S = ((r1 * a + r2) * a + r3) * a + r4;
        const Vec y = (c.A * x + S) / c.den;
        const Vec z0 = x + f * y;
        const Vec z1 = a * z0 + r1;
        const Vec z2 = a * z1 + r2;
        const Vec z3 = a * z2 + r3;
        r1 = z0 - a * z1;
        r2 = z1 - a * z2;
        r3 = z2 - a * z3;
        r4 = z3 - a * y;
        return gain * y;
    }
    void store(MultiFilter& unit) const
    {
        unit.allpassState[0] = toPair(r1);
        unit.allpassState[1] = toPair(r2);
        unit.allpassState[2] = toPair(r3);
        unit.allpassState[3] = toPair(r4);
    }
    Vec r1, r2, r3, r4;
    double f, gain;
};

// Comb+ and Comb-: delay d + 1 = pi/g frames read with linear interpolation
// between the frames i and i + 1 behind the newest, f = d - i.
struct Comb {
    struct Coef {
        std::int32_t whole[2];
        Vec fraction;
    };
    explicit Comb(MultiFilter& unit)
        : buffer(unit.combBuffer.data()), write(unit.combWrite), mask(unit.combMask), c(unit.combFeedback),
          minus(unit.type == CombMinus)
    {
    }
    [[gnu::always_inline]] Coef coef(Vec g) const
    {
        Vec d = piF / g - 1.0;
        // The inverted comb cannot extrapolate: with its negated feedback the
        // extrapolation weights exceed one and the line runs away to infinity.
        // It reads the newest frame instead: i = 0 and f = +0 (a +0 whatever
        // the rounding mode, where 0 - 0 could give -0).
        const Mask newest = minus ? d < 0.0 : Mask{};
        d = select(newest, splat(0.0), d);
        const __m128i i = _mm_cvttpd_epi32(reinterpret_cast<__m128d>(d));
        Coef coef;
        coef.whole[0] = _mm_cvtsi128_si32(i);
        coef.whole[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(i, 1));
        coef.fraction = select(newest, splat(0.0), d - reinterpret_cast<Vec>(_mm_cvtepi32_pd(i)));
        return coef;
    }
    [[gnu::always_inline]] Vec step(Vec x, const Coef& coef)
    {
        Vec a;
        Vec b;
        for (int j = 0; j < 2; ++j) {
            const std::uint32_t back = write - static_cast<std::uint32_t>(coef.whole[j]);
            a[j] = buffer[2 * static_cast<std::size_t>(back & mask) + static_cast<std::size_t>(j)];
            b[j] = buffer[2 * static_cast<std::size_t>((back - 1u) & mask) + static_cast<std::size_t>(j)];
        }
        const Vec read = a + coef.fraction * (b - a);
        const Vec w = minus ? -x - c * read : x + c * read;
        write = (write + 1u) & mask;
        buffer[2 * static_cast<std::size_t>(write)] = w[0];
        buffer[2 * static_cast<std::size_t>(write) + 1] = w[1];
        return read + c * read;
    }
    void store(MultiFilter& unit) const { unit.combWrite = write; }
    double* buffer;
    std::uint32_t write;
    std::uint32_t mask;
    double c;
    bool minus;
};

// The kernel family of a type.
enum class Family : std::int32_t { Bypass, TwoPole, Lowpass4, Highpass4, Bandpass4, Allpass4, Comb, Count };

inline Family familyOf(std::int32_t type)
{
    switch (type) {
    case LP2:
    case HP2:
    case BP2:
    case Notch2: return Family::TwoPole;
    case LP4: return Family::Lowpass4;
    case HP4: return Family::Highpass4;
    case BP4: return Family::Bandpass4;
    case AP4Plus:
    case AP4Minus: return Family::Allpass4;
    case CombPlus:
    case CombMinus: return Family::Comb;
    default: return Family::Bypass;
    }
}

} // namespace ModFilter::kernels
