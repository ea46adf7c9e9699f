#pragma once
// The modulation LFO: five shapes giving a value in [0, 1] per frame for each
// channel, free-running or locked to the host's beat.
//
// Triangle: phase p in [0, 2), value p below 1, else 2 - p.
// Sine: a rotating phasor of radius 0.5, value 0.5 + x.
// Square, Ramp Up, Ramp Dn: phase in [0, 1); targets 1 for p <= 0.5 (else 0),
//   1 - p and p, each smoothed by a one-pole of coefficient 1/(rate·0.0005 +
//   0.52) (about 1 ms) so the jumps do not click.
// Only the selected shape advances. All phases hold equal lanes; in stereo the
// right channel takes 1 - value, the opposite point of the cycle.
//
// A synchronised LFO runs at 120 beats per minute until a block brings a
// valid tempo, then keeps the last valid one. Phases wrap into their period
// whatever the increment (at very low sample rates even a slow LFO moves
// more than one cycle per frame). A seed from a negative position gives a
// phase in (-1, 0]: the triangle then starts below 0 and the ramp targets
// leave [0, 1] until the phase passes 0.

#include <cstdint>

#include "effects/modfilter/Lanes.h"
#include "kiv/Transport.h"
#include "kiv/dsp/RotatingPhasor.h"

namespace ModFilter {

enum LfoWave : std::int32_t { Triangle = 0, Sine = 1, Square = 2, RampUp = 3, RampDown = 4 };

// LFO cycles per quarter note of an "LFO Sync" division: 1..9 straight
// (8 down to 1/32), 10..18 triplets (x1.5), 19..27 dotted (x2/3); 0 for none.
double divisionCyclesPerBeat(long division);

class Lfo {
public:
    Lfo();

    // Free-running at `cyclesPerFrame`; the sine rotation follows at once.
    void runFree(double cyclesPerFrame);
    // Locked to the beat, at the last valid tempo (120 until a block brings one).
    void followBeat(double cyclesPerBeat);
    void setSampleRate(double rate);

    // Block start: a synchronised LFO takes the tempo (clamped to 0..1000
    // beats per minute; a non-finite tempo counts as absent) and, while the
    // transport plays, re-seeds from the beat position; a free one re-seeds
    // from the sample position once after each requestReseed().
    void sync(const kiv::Transport& transport);
    // Aligns all four phases to p, a fraction of a cycle.
    void seed(double p);
    void requestReseed() { reseed = true; }

    // Block start: renormalises the sine when it is selected.
    void beginBlock()
    {
        if (wave == Sine)
            sine.renormalize(0.5);
    }

    // The value pair of this frame; advances the selected shape.
    Pair next();
    // The values of the next `frames` frames, the same as that many next()
    // calls: the shape is chosen once and its phase kept in registers.
    void fill(Vec* values, std::uint32_t frames);

    Pair triangle = {};
    kiv::RotatingPhasor sine{0.5};
    Pair square = {};
    Pair ramp = {};
    Pair smoothed = {};
    Pair smoothing = {};
    std::int32_t wave = Triangle;
    bool stereo = false;
    double freeIncrement = 0.0;  // cycles per host frame when free-running
    double cyclesPerBeat = 0.0;
    double phaseOffset = 0.0;    // fraction of a cycle
    Pair increment = {};         // cycles per host frame
    double tempo = 120.0;        // beats per minute, the last valid one
    bool synced = false;
    bool reseed = false;
    double sampleRate = 44100.0;

private:
    void setRotation(double cyclesPerFrame);
    void applyTempo();
    void fillTriangle(Vec* values, std::uint32_t frames);
    void fillSine(Vec* values, std::uint32_t frames);
    void fillSquare(Vec* values, std::uint32_t frames);
    void fillRamp(Vec* values, std::uint32_t frames);
};

} // namespace ModFilter
