#pragma once
// Peak magnitude of the feedback path's cut filters in cascade, over all
// frequencies from DC to Nyquist. For one section y = b0 x + z,
// z = b1 x - a1 y, with c = cos ω:
//     |H|^2 = (b0^2 + b1^2 + 2 b0 b1 c) / (1 + a1^2 + 2 a1 c),
// a ratio of linear functions of c. The cascade's |H|^2 is a ratio N(c)/M(c)
// of quadratics whose derivative vanishes where
//     (n2 m1 - n1 m2) c^2 + 2 (n2 m0 - n0 m2) c + (n1 m0 - n0 m1) = 0,
// so the peak is at c = ±1 or at a root of that quadratic inside (-1, 1).
// Needs stable sections (|a1| < 1).

#include "kiv/dsp/OnePole.h"

namespace Delay {

// Peak gain of the engaged sections (null for a bypassed one); 1 with none.
double cascadePeak(const kiv::OnePoleState* first, const kiv::OnePoleState* second);

} // namespace Delay
