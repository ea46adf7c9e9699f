#pragma once
// Linkwitz-Riley band splitting blocks, on pairs of doubles (left, right).
//
// All designs take the prewarped cutoff g = tan(pi fc / fs). The filters are
// stable for every g > 0, that is for 0 < fc < fs/2; at fc >= fs/2 tan turns
// negative (or infinite) and the recursions diverge, so `warpedCutoff` keeps
// the design point below 0.49 fs.

#include <cmath>
#include <numbers>

#include "kiv/dsp/Pair.h"

namespace Bandcleave {

// Both channels of a frame go through the filters together with shared
// coefficients, as two lanes (lane 0 left, lane 1 right) that each round
// exactly as scalar code would.
using Pair = kiv::Pair<double>;

// pi rounded to single precision, used in double.
inline constexpr double piF = static_cast<double>(std::numbers::pi_v<float>);
// Highest design point as a fraction of the sample rate; also the placeholder
// design before the sample rate is known.
inline constexpr double maxSplitRatio = 0.49;
inline constexpr double sqrt2 = std::numbers::sqrt2;

// g = tan((fc T) pi_f) with fc T limited to 0.49, so a split at or above the
// Nyquist frequency (22000 Hz at 44.1 kHz and below) still designs a stable
// filter just under it. fc T below the limit passes untouched.
inline double warpedCutoff(float freq, double samplePeriod)
{
    double ratio = static_cast<double>(freq) * samplePeriod;
    if (!(ratio < maxSplitRatio))
        ratio = maxSplitRatio;
    return std::tan(ratio * piF);
}

// Second-order split: two cascaded first-order bilinear low-passes
//   LP1 = p (1 + z^-1) / (1 + a z^-1),  p = g / (g + 1),  a = (g - 1) / (g + 1),
// both gains placed on the first section (b = p^2). The low band is LP1^2;
// since LP1 + HP1 = 1 the high band comes for free as
//   hn = 2 LP1 - LP1^2 - 1 = -HP1^2   (sign inverted),
// and lo + hn = LP1 - HP1 = (a + z^-1) / (1 + a z^-1), a first-order allpass.
//
// With the gain moved, s1 holds p times the first section's own state (s2 is
// the second's as it is). A new design rescales s1 by p_new / p_old = c_old /
// c_new, so the cascade continues from the state of two plain sections and a
// jump of the cutoff leaves no crack; at an unchanged cutoff the factor is 1
// exactly and the state keeps its bits.
struct Lr2Split {
    struct Bands {
        Pair lo; // LP1^2
        Pair hn; // -HP1^2
    };

    Pair a, b, c; // a = (g - 1)/(g + 1), b = (g/(g + 1))^2, c = 2 (g + 1)/g
    Pair s1, s2;  // states of the two sections

    void design(double g)
    {
        const double x2 = g + g;
        const double r = 1.0 / (x2 + 2.0);
        const double p = x2 * r;
        const Pair previousC = c;
        b = Pair::both(p * p);
        c = Pair::both(2.0 / p);
        a = Pair::both((x2 - 2.0) * r);
        s1 = s1 * (previousC / c);
    }

    Bands split(Pair x)
    {
        const Pair bx = b * x;
        const Pair t = s1 + bx;
        s1 = bx - a * t;
        const Pair lo = s2 + t;
        s2 = t - a * lo;
        return {lo, (c * t - lo) - x};
    }

    void reset() { s1 = s2 = Pair{}; }
};

// First-order allpass (a + z^-1) / (1 + a z^-1); with the a of an Lr2Split it
// equals that split's lo + hn.
struct Allpass1 {
    Pair a;
    Pair s;

    Pair process(Pair u)
    {
        const Pair y = a * u + s;
        s = u - a * y;
        return y;
    }

    void reset() { s = Pair{}; }
};

// Fourth-order split: two trapezoidal state-variable filters with damping
// k = sqrt 2 (Butterworth), the second fed with the band-pass of the first.
// With LP, BP, HP of one filter, LP HP = BP^2, so
//   LP^2 = LP - k LP BP - BP^2,   HP^2 = HP - k HP BP - BP^2,
// and LP^2 + HP^2 is a second-order allpass.
struct Lr4Split {
    struct Bands {
        Pair lp; // Butterworth low-pass squared
        Pair hp; // Butterworth high-pass squared
    };

    double a1 = 0.0, a2 = 0.0, a3 = 0.0; // shared by both lanes and both filters
    Pair ic1a, ic2a;                     // first filter
    Pair ic1b, ic2b;                     // second filter

    void design(double g)
    {
        a1 = 1.0 / ((sqrt2 + g) * g + 1.0);
        a2 = a1 * g;
        a3 = a2 * g;
    }

    Bands split(Pair u)
    {
        const Svf first = step(u, ic1a, ic2a);
        const Svf second = step(first.bp, ic1b, ic2b);
        return {(first.lp - sqrt2 * second.lp) - second.bp, (first.hp - sqrt2 * second.hp) - second.bp};
    }

    // LP^2 + HP^2 in one expression.
    Pair allpass(Pair u)
    {
        const Svf first = step(u, ic1a, ic2a);
        const Svf second = step(first.bp, ic1b, ic2b);
        return ((first.hp + first.lp) - sqrt2 * (second.hp + second.lp)) - 2.0 * second.bp;
    }

    void reset() { ic1a = ic2a = ic1b = ic2b = Pair{}; }

    bool holdsSignal() const { return !(ic1a == Pair{} && ic2a == Pair{} && ic1b == Pair{} && ic2b == Pair{}); }

private:
    struct Svf {
        Pair bp, lp, hp;
    };

    Svf step(Pair in, Pair& ic1, Pair& ic2) const
    {
        const Pair d = in - ic2;
        const Pair bp = a1 * ic1 + a2 * d;
        const Pair lp = (ic2 + a2 * ic1) + a3 * d;
        ic1 = 2.0 * bp - ic1;
        ic2 = 2.0 * lp - ic2;
        return {bp, lp, (in - sqrt2 * bp) - lp};
    }
};

} // namespace Bandcleave
