#pragma once
// How long the delay's echoes go on once its input falls silent.
//
// One pass through the line multiplies an echo by at most
//     G = g × P × t,
// g the lane's feedback gain, P the peak gain of the engaged cut filters and
// t the tape saturation's largest slope (1.05; 1 in Clean): the read between
// two frames never amplifies and the saturation never lifts a signal by more
// than its slope at 0. Where the lanes cross (ping-pong), a round trip
// through both lanes takes the product of their gains.
//
// The line holds at most A = l × x / (1 - G) when the input stops, x the
// input's peak (1, or 1.4142 for the mono sum) and l the cut filters' largest
// gain for any signal (the sum of their impulse responses' magnitudes, up to
// 2 for the low cut); in Tape the saturation also holds it within l × 1.31
// (plus the hiss). It reaches the output through the width gains, at most
// w = |direct| + |cross|. Pass j then plays at most w A G^j, so the last pass
// above -90 dBFS is j = floor(ln(w A / floor) / -ln G), and the echoes end
// j + 1 passes after the input stopped, each at most the longer delay. The
// tape hiss is a floor of its own and no tail.
//
// G >= 1 (Tape at about 95 % Feedback and more, or Clean at 100 %): the loop
// sustains itself, the tail is infinite. Close to 1 the count grows without
// bound; a count that would go on for more than an hour is reported as
// infinite too.

#include <cstdint>

#include "kiv/dsp/OnePole.h"
#include "kiv/dsp/Pair.h"

namespace Delay {

struct EchoLoop {
    long mode = 0;                   // Ping Pong: 0 Off, 1 Left In, 2 Right In, 3 L+R In
    kiv::Pair<double> gains;         // feedback gains of the two lanes
    double filterPeak = 1.0;         // P
    double filterSum = 1.0;          // l
    bool tape = false;
    double inputPeak = 1.0;          // x
    double outputGain = 1.0;         // w

    friend bool operator==(const EchoLoop&, const EchoLoop&) = default;
};

// How many passes through the line, from the one playing when the input
// stops, play above -90 dBFS: per lane, or where the lanes cross, passes that
// alternate between them (both entries the same then). Negative where the
// loop sustains itself.
kiv::Pair<double> echoPasses(const EchoLoop& loop);

// Largest gain of a one-pole section for any input: the sum of the
// magnitudes of its impulse response, |b0| + |b1 - a1 b0| / (1 - |a1|).
double impulseSum(const kiv::OnePoleState& section);

} // namespace Delay
