#pragma once
// A split's prewarped cutoff g on its way to a new value, one step a frame:
//   g_n = g_0 (g_target / g_0)^(n / frames),  n = 1 .. frames,
// an even glide in octaves that ends on the target exactly.
//
// The fourth-order split forms its bands from two state-variable filters
// through LP^2 = LP - k LP BP - BP^2, an identity of the steady filters. A
// jump of the cutoff leaves states that fit the old cutoff: far down from near
// the Nyquist frequency, the bands ring up to 20 dB over full scale before they
// settle. Over 64 frames the states follow the moving filters closely enough
// that a jump across the whole range stays within the peaks of either setting.

#include <cmath>
#include <cstdint>

namespace Bandcleave {

struct CutoffGlide {
    static constexpr std::uint32_t frames = 64;

    double g = 0.0;      // the cutoff designed now
    double target = 0.0; // where it goes
    double ratio = 1.0;  // per frame
    std::uint32_t left = 0;

    bool moving() const { return left != 0; }

    // Glides from the present cutoff; nothing moves when it is already there.
    void glideTo(double cutoff)
    {
        target = cutoff;
        left = 0;
        if (cutoff != g) {
            ratio = std::pow(cutoff / g, 1.0 / frames);
            left = frames;
        }
    }

    void jumpTo(double cutoff)
    {
        g = target = cutoff;
        left = 0;
    }

    // The next frame's cutoff.
    double step()
    {
        --left;
        g = left == 0 ? target : g * ratio;
        return g;
    }
};

} // namespace Bandcleave
