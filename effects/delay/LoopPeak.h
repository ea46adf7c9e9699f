#pragma once
// Peak magnitude of the feedback path's cut filters in cascade, over all
// frequencies from DC to Nyquist. For one section y = b0 x + z,
// z = b1 x - a1 y, with s = sin^2(ω/2) running from 0 (DC) to 1 (Nyquist):
//     |H|^2 = ((b0 + b1)^2 - 4 b0 b1 s) / ((1 + a1)^2 - 4 a1 s),
// a ratio of linear functions of s (written around DC, where b0 + b1 and
// 1 + a1 stay accurate for cutoffs far below the rate). The cascade's |H|^2
// is a ratio N(s)/M(s) of quadratics whose derivative vanishes where
//     (n2 m1 - n1 m2) s^2 + 2 (n2 m0 - n0 m2) s + (n1 m0 - n0 m1) = 0,
// so the peak is at s = 0, s = 1 or a root of that quadratic inside (0, 1).
// Needs stable sections (|a1| < 1).

#include "kiv/dsp/OnePole.h"

namespace Delay {

// Peak gain of the engaged sections (null for a bypassed one); 1 with none.
double cascadePeak(const kiv::OnePoleState* first, const kiv::OnePoleState* second);

} // namespace Delay
