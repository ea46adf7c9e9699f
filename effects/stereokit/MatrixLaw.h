#pragma once
// Matrix targets for polarity, width, pan, gain and channel swap. With
// (a, b) = (right, left) when swapped, else (left, right):
//   left out  = gL × (sL × direct × a + sR × cross × b)
//   right out = gR × (sR × direct × b + sL × cross × a)
// Pan law for p in [0, 1] (0 hard left): gL = ((C2 p + C1) p + 1) K, gR the
// same with 1 - p; K at the hard side, 1 in the centre, 0 at the far side.
// Width 0 gives the mono sum 0.7 (a + b), 1 passes, 2 gives 0.7 (a - b).

#include "kiv/dsp/Pair.h"

namespace Stereokit {

// One stereo frame or one per-channel coefficient: lane 0 left, lane 1 right.
using Pair = kiv::Pair<double>;

struct MatrixSettings {
    float panFraction = 0.5f; // 0 hard left, 1 hard right
    float gainDb = 0.0f;
    float widthPercent = 100.0f;
    bool invertLeft = false;
    bool invertRight = false;
    bool swap = false;
};

struct MatrixTargets {
    Pair same;
    Pair opposite;
};

struct PanGains {
    double left;
    double right;
};

PanGains panGains(float panFraction);
MatrixTargets matrixTargets(const MatrixSettings& settings);

} // namespace Stereokit
