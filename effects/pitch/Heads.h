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

    Pair read(const StereoLine& line) const
    {
        const double u = delay;
        Pair y = line.read(u);
        if (u < crossfade) {
            const Pair z = line.read(crossfadeOffset + u);
            const double g = u / crossfade;
            y = (y - z) * g + z;
        }
        return y;
    }

    // Where a new instance's heads are: both at distance 0, head 1 weighted 0
    // and head 2 reading the newest frame, so the output is the input.
    bool atRest() const { return delay == 0.0 && window == 1.0 && crossfade == 1.0 && crossfadeOffset == 0.0; }
};

} // namespace Pitch
