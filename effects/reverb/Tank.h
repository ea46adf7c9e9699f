#pragma once
// The reverberator: one stereo frame in, one stereo wet frame out, all in
// single precision.
//
// The input passes up to four Schroeder allpass diffusers in series and is
// then injected, with alternating signs, into a ring of eight delay stages.
// Each stage holds four lanes in one delay line (lane 0 and 1: tap A left and
// right; lanes 2 and 3: tap B left and right). Every tick each tap is read at
// a length modulated by one of two slow quadrature LFOs, through a first-order
// allpass interpolator (fractional delay f + 0.1 for a length with fraction f),
// scaled by a gain that sets the decay, passed through a damping shelf and
// mixed by a 2x2 butterfly between its two taps into the next stage. The wet
// output sums tap A left (left) and tap B right (right) over the eight stages.
//
// Tap gains are 10^(-3 v q) 0.7071 for a tap of v seconds, q = 1 / (T d^1/4):
// the ring loses 60 dB in T seconds at low frequencies, T d^1/4 with damping;
// the butterfly's gain of sqrt 2 takes back the 0.7071. The ring is a power
// of two of frames per line (nextPow2(rate)), longer than the longest tap at
// the largest size (0.61 s plus 1 ms of modulation and 2 frames).

#include <cstdint>
#include <vector>

#include "effects/reverb/Lanes.h"
#include "kiv/dsp/Pair.h"

namespace Reverb {

using Frame = kiv::Pair<float>;

class Tank {
public:
    static constexpr int stageCount = 8;
    static constexpr std::uint32_t maxDiffusers = 4;
    // The largest room `configure` is given (160 m x 0.001): `prepare`
    // reserves the diffusers' room for it, so `configure` never allocates.
    static constexpr float largestSize = 0.16f;

    // Per stage: a one-pole low-pass at 1 kHz; its output keeps the low part
    // and scales the rest by the shelf gain (1 = no damping).
    struct Damper {
        alignas(16) float coefficient[4] = {};
        alignas(16) float shelf[4] = {};
        alignas(16) float state[4] = {};
    };

    // Schroeder allpass on both channels with the frame written `length`
    // ticks ago: v = x - g d is stored, d + g v comes out.
    struct Diffuser {
        Frame process(Frame x)
        {
            const Frame delayed = buffer[index];
            const Frame v = x - gain * delayed;
            buffer[index] = v;
            if (++index == buffer.size())
                index = 0;
            return delayed + gain * v;
        }

        float gain = 0.5f;
        std::vector<Frame> buffer;
        std::uint32_t index = 0;
    };

    // Four interleaved lanes per frame; writeIndex is the float index of the
    // newest frame (a multiple of 4), mask the length in floats minus 1.
    struct DelayLine {
        alignas(16) float interpolator[4] = {};
        std::vector<float> buffer;
        std::uint32_t writeIndex = 0;
        std::uint32_t mask = 0;
    };

    // Sine and cosine of a phase, (s, c), advanced by a rotation each tick and
    // brought back to radius 1 once per block by the processor's reciprocal
    // square root estimate (relative error up to 1.5 x 2^-12, not refined).
    struct Phasor {
        void setAngle(float w);
        void advance()
        {
            const float ns = rotation[0] * s + rotation[2] * c;
            const float nc = rotation[1] * s + rotation[3] * c;
            s = ns;
            c = nc;
        }
        void renormalize();

        float s = 0.0f;
        float c = 1.0f;
        float rotation[4] = {1.0f, 0.0f, 0.0f, 1.0f}; // cos w, -sin w, sin w, cos w
    };

    // Main thread. Sizes and clears the ring for the rate, reserves the
    // diffusers' room for the largest size, sets the LFO rotations and the
    // damping coefficient. The diffusers' contents, lengths, gains, shelves,
    // damper states and LFO phases stay.
    void prepare(std::uint64_t rate);
    // size: metres x 0.001; time: decay time in seconds; damp: 0 to 1. Sets
    // the tap lengths and gains, the diffuser lengths (clearing them) and the
    // shelf. Allocates only for a size above largestSize.
    void configure(float size, float time, float damp);
    // Once per block, before the first tick.
    void renormalizeLfos()
    {
        lfo1.renormalize();
        lfo2.renormalize();
    }
    Frame tick(Frame x);

    // Silence: the ring's lines and interpolators; the diffusers; the dampers'
    // states. Write positions and LFO phases stay.
    void clearRing();
    void clearDiffusers();
    void clearDampers();

    // Frames one diffuser holds for a size (at least 1).
    std::uint32_t diffuserLength(std::uint32_t j, float size) const;

    float sampleRate = 48000.0f;
    std::uint32_t diffuserCount = 4; // 0 to 4
    float modDepth[2] = {0.0f, 0.0f}; // samples, both equal
    Damper dampers[stageCount];
    Diffuser diffusers[maxDiffusers];
    DelayLine lines[stageCount];
    // Tap t of stage k: t = 2k (tap A) or 2k + 1 (tap B).
    alignas(16) float lengths[2 * stageCount] = {};
    alignas(16) float gains[2 * stageCount] = {};
    Phasor lfo1; // 0.663 Hz
    Phasor lfo2; // 0.84 Hz
};

namespace detail {

// Lanes (x0, x0, x1, x1) and (x2, x2, x3, x3): the per-tap values of four taps
// spread over the lanes of their two stages.
inline Lanes firstStage(Lanes x) { return {_mm_unpacklo_ps(x.v, x.v)}; }
inline Lanes secondStage(Lanes x) { return {_mm_unpackhi_ps(x.v, x.v)}; }

// (Z2, Z3, -Z0, -Z1): the butterfly's cross term between a stage's taps.
inline Lanes crossTerm(Lanes z) { return negate<false, false, true, true>(pick<2, 3, 0, 1>(z)); }

inline void write(Tank::DelayLine& line, Lanes frame)
{
    line.writeIndex = (line.writeIndex + 4u) & line.mask;
    frame.store(line.buffer.data() + line.writeIndex);
}

} // namespace detail

inline Frame Tank::tick(Frame x)
{
    for (std::uint32_t j = 0; j < diffuserCount; ++j)
        x = diffusers[j].process(x);
    const Lanes u = Lanes::of(x.left, x.right, x.left, x.right);

    // (S1, C1, S2, C2): the LFOs before this tick's step, times the depth.
    const Lanes m = Lanes::of(lfo1.s, lfo1.c, lfo2.s, lfo2.c) * Lanes::all(modDepth[0]);
    lfo1.advance();
    lfo2.advance();
    // Offsets of taps 0-3, 4-7, 8-11 and 12-15.
    const Lanes offsets[4] = {
        negate<false, true, true, false>(pick<0, 0, 3, 3>(m)), // +S1 -S1 -C2 +C2
        pick<0, 1, 1, 0>(m),                                   // +S1 +C1 +C1 +S1
        negate<false, true, true, false>(pick<3, 3, 2, 2>(m)), // +C2 -C2 -S2 +S2
        negate<true, true, false, false>(pick<3, 2, 1, 0>(m)), // -C2 -S2 +C1 +S1
    };

    // Whole part i and allpass coefficient eta = (0.9 - f) / (1.1 + f) of
    // every tap's length D = i + f.
    alignas(16) std::int32_t whole[2 * stageCount];
    Lanes eta[4];
    for (int q = 0; q < 4; ++q) {
        const Split d = splitTruncated(Lanes::load(lengths + 4 * q) + offsets[q]);
        _mm_store_si128(reinterpret_cast<__m128i*>(whole + 4 * q), d.whole);
        eta[q] = (Lanes::all(0.9f) - d.fraction) / (Lanes::all(1.1f) + d.fraction);
    }

    // Every tap is read before any line is written.
    Lanes z[stageCount];
    for (int k = 0; k < stageCount; ++k) {
        DelayLine& line = lines[k];
        const float* buffer = line.buffer.data();
        // a is i + 1 ticks old, b is i + 2 ticks old.
        const std::uint32_t posA = (line.writeIndex - 4u * static_cast<std::uint32_t>(whole[2 * k])) & line.mask;
        const std::uint32_t posB = (line.writeIndex - 4u * static_cast<std::uint32_t>(whole[2 * k + 1])) & line.mask;
        const Lanes a = Lanes::halves(buffer + posA, buffer + posB + 2);
        const Lanes b = Lanes::halves(buffer + ((posA - 4u) & line.mask), buffer + ((posB - 4u) & line.mask) + 2);
        const Lanes e = k % 2 == 0 ? detail::firstStage(eta[k / 2]) : detail::secondStage(eta[k / 2]);
        const Lanes previous = Lanes::load(line.interpolator);
        const Lanes y = e * (a - previous) + b;
        y.store(line.interpolator);

        const Lanes g = Lanes::load(gains + 4 * (k / 2));
        const Lanes v = y * (k % 2 == 0 ? detail::firstStage(g) : detail::secondStage(g));
        Damper& damper = dampers[k];
        const Lanes before = Lanes::load(damper.state);
        const Lanes state = before + Lanes::load(damper.coefficient) * (v - before);
        state.store(damper.state);
        z[k] = state + Lanes::load(damper.shelf) * (v - state);
    }

    Lanes sum = z[0];
    for (int k = 1; k < stageCount; ++k)
        sum = sum + z[k];

    detail::write(lines[1], z[0] + detail::crossTerm(z[0]) + u);
    detail::write(lines[2], z[1] - detail::crossTerm(z[1]) + u);
    detail::write(lines[3], z[2] + detail::crossTerm(z[2]) - u);
    detail::write(lines[4], z[3] - detail::crossTerm(z[3]) - u);
    detail::write(lines[5], z[4] + detail::crossTerm(z[4]) + u);
    detail::write(lines[6], z[5] - detail::crossTerm(z[5]) + u);
    detail::write(lines[7], z[6] + detail::crossTerm(z[6]) - u);
    detail::write(lines[0], z[7] - detail::crossTerm(z[7]) - u);

    return {sum.lane0(), sum.lane3()};
}

} // namespace Reverb
