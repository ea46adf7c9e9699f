#pragma once
// The chorus's modulation sources. Which of them moves depends on the voice
// type; each keeps its phase while another type plays.
//
// - Two triangle LFOs (left, right): phases t in [0, 2), value tri(t) = t for
//   t < 1, 2 - t from 1; each step adds twice the increment and wraps by 2.
// - Two sine phasors at radius 0.5 (0.89 and 5.83 times the rate) whose
//   sines, together with their projections 120° and 240° on, modulate the
//   three ensemble voices; renormalised once per block.
// - One sine phasor at radius 1 (the rate itself), never renormalised: its
//   sine and cosine scale and move the "Dim" and "Wobble" voices.

#include "kiv/dsp/Pair.h"
#include "kiv/dsp/RotatingPhasor.h"

namespace Chorus {

// cos and sin of 2π/3, the angle and both results rounded to float.
inline constexpr double cos120 = static_cast<double>(-0.50000006f);
inline constexpr double sin120 = static_cast<double>(0.8660254f);

inline double triangle(double t) { return t >= 1.0 ? 2.0 - t : t; }

struct Lfos {
    // f: the rate as a fraction of the sample rate (a float, widened).
    // The triangles run at f on both sides, or at 0.415736 f (left) and
    // 1.3 f (right) for "Chorus+"; the phasors turn without a jump.
    void setRate(double f, bool chorusPlus);

    void restartTriangles() { trianglePhase = {}; }

    kiv::Pair<double> triangles() const { return {triangle(trianglePhase.left), triangle(trianglePhase.right)}; }

    void advanceTriangles()
    {
        const kiv::Pair<double> step = kiv::Pair<double>::both(2.0) * triangleIncrement;
        kiv::Pair<double> t = trianglePhase + step;
        t.left = t.left >= 2.0 ? t.left - 2.0 : t.left;
        t.right = t.right >= 2.0 ? t.right - 2.0 : t.right;
        trianglePhase = t;
    }

    // Once per block: the two ensemble phasors back to radius 0.5, and the
    // triangle phases back into [0, 2) should a step of 2 or more (a rate at
    // or above the sample rate) have carried them past one wrap.
    void beginBlock();

    kiv::Pair<double> trianglePhase;
    kiv::Pair<double> triangleIncrement;
    kiv::RotatingPhasor slowLfo{0.5};
    kiv::RotatingPhasor fastLfo{0.5};
    kiv::RotatingPhasor unitLfo{1.0};
};

} // namespace Chorus
