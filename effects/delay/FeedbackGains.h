#pragma once
// Gains of the two wet lanes into the delay line, once per block.
//
// With equal delays (Delay Link on, or no feedback) both lanes take
// h = c × amount. With unequal delays dL and dR, s = sqrt(dL / dR) and the
// lanes take c × amount^s and c × amount^(1/s), computed as
// exp2(s × log2 amount) and exp2(log2 amount / s): both channels then lose the
// factor amount per sqrt(dL × dR) samples. c is the compensation
// (fL + fH) / fH for the level the two cut filters take off together (1
// unless both are engaged).
//
// Ping-pong: "Left In" (mode 1) gives (1, gL × gR), "Right In" (mode 2)
// (gL × gR, 1): the sound crosses at gain 1 and returns at the product.
// "Off" and "L+R In" (0 and 3) give (gL, gR).
//
// Two guards on the result:
// - The loop never gains: with the cut filters' peak gain P, a lane that
//   loops on itself (mode 0) takes at most 1 / P, and a round trip through
//   both lanes (modes 1 to 3) at most 1 / P^2 (mode 3 scales both lanes by
//   the same factor). The compensation c alone can push a loop slightly above
//   unity (Low Cut 2000 Hz with High Cut near 20 kHz); every loop already at
//   or below unity keeps its gains bit for bit.
// - A delay of 0 samples (tiny rates) gives equal gains h: the ratio of the
//   delays means nothing there (0/0 is not a number, and 0/d would hand one
//   lane the gain c, which never decays).

#include "kiv/dsp/Pair.h"

namespace Delay {

struct FeedbackSettings {
    long mode = 0;              // Ping Pong: 0 Off, 1 Left In, 2 Right In, 3 L+R In
    bool linked = false;        // Delay Link
    double amount = 0.0;        // Feedback as a fraction, 0..1
    double amountLog2 = 0.0;    // log2(amount), read only while amount > 0
    double compensation = 1.0;  // c
    double loopPeak = 1.0;      // P, the engaged cut filters' peak gain
};

kiv::Pair<double> feedbackGains(const FeedbackSettings& settings, double delayL, double delayR);

} // namespace Delay
