#pragma once
// The two read heads of the shifter: where they are, and one frame's read.
//
// Head 1 is `delay` frames behind the newest frame. Inside the crossfade zone
// (delay < crossfade) head 2 reads `crossfadeOffset` frames further back and
// the output is
//     g = delay / crossfade,  y = (head1 - head2) g + head2,
// so head 1's weight runs from 1 at the edge of the zone to 0 at distance 0.
// The window changes keep delay at or above 0, so an empty zone (crossfade 0)
// is never entered, g stays in [0, 1) and the output never leaves the range
// of the frames read.

#include "effects/pitch/StereoLine.h"

namespace Pitch {

struct Heads {
    double rate = 0.0;            // pitch ratio - 1; delay moves by -rate per frame
    double delay = 0.0;           // head 1, in frames behind the newest frame
    double window = 1.0;          // head 1's jump at the next window change
    double crossfade = 1.0;       // length of the crossfade zone, in frames of distance
    double crossfadeOffset = 0.0; // head 2 behind head 1

    Pair read(const StereoLine& line) const { return StereoLine::toPair(readLanes(line)); }

    // Both channels in one SSE2 register, lane by lane as above.
    __m128d readLanes(const StereoLine& line) const
    {
        const double u = delay;
        __m128d y = line.readLanes(u);
        if (u < crossfade) {
            const __m128d z = line.readLanes(crossfadeOffset + u);
            const double g = u / crossfade;
            y = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(y, z), _mm_set1_pd(g)), z); // (y - z) g + z
        }
        return y;
    }

    // Pitch up, when head 1 has passed the newest frame (delay < 0): it jumps
    // one window back. The crossfade covers the end of the window just
    // finished (ov x the old window); head 2, one new window w behind, is
    // where head 1 lands at the next change.
    void jumpUp(double ov, double w)
    {
        delay = delay + window;
        // A window shorter than one frame's step (begun at a much smaller
        // detune, or at rates under 1 kHz) would leave head 1 ahead of the
        // newest frame, extrapolating (and dividing by an empty zone).
        if (delay < 0.0)
            delay = 0.0;
        crossfade = ov * window;
        window = w;
        crossfadeOffset = w;
    }

    // Pitch down, when head 1 is one window behind (delay >= window): it jumps
    // forward by it. The crossfade covers the start of the new window (ov x
    // w): head 2 goes on where head 1 was while the output fades over to head 1.
    void jumpDown(double ov, double w)
    {
        delay = delay - window;
        crossfadeOffset = window;
        // A new window shorter than one frame's step (rates under 1 kHz)
        // would let head 1 fall further behind every frame, without bound.
        if (w < -rate && delay >= w)
            delay = 0.0;
        window = w;
        crossfade = ov * w;
    }

    // Where a new instance's heads are: both at distance 0, head 1 weighted 0
    // and head 2 reading the newest frame, so the output is the input.
    bool atRest() const { return delay == 0.0 && window == 1.0 && crossfade == 1.0 && crossfadeOffset == 0.0; }
};

} // namespace Pitch
