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

    // Per stage: a one-pole low-pass at 1 kHz, state += k (v - state); its
    // output state + shelf (v - state) keeps the low part and scales the rest
    // by the shelf gain (1 = no damping). Every stage and lane has the same k
    // and shelf (the tank's `damping` and `shelf`), its own state.
    struct Damper {
        alignas(16) float state[4] = {};
    };

    // Schroeder allpass on both channels with the frame written `length`
    // ticks ago: v = x - g d is stored, d + g v comes out.
    struct Diffuser {
        // Both channels in lanes 0 and 1 (lanes 2 and 3 are don't-cares).
        Lanes process(Lanes x)
        {
            float* const at = &buffer[index].left;
            const Lanes delayed = Lanes::halves(at, at);
            const Lanes g = Lanes::all(gain);
            const Lanes v = x - g * delayed;
            _mm_storel_pi(reinterpret_cast<__m64*>(at), v.v);
            if (++index == buffer.size())
                index = 0;
            return delayed + g * v;
        }

        float gain = 0.5f;
        std::vector<Frame> buffer;
        std::uint32_t index = 0;
    };

    // Four interleaved lanes per frame. All eight lines have one length and
    // advance together: the tank's `writeIndex` and `mask` serve them all.
    // interpolator: each lane's previous allpass output.
    struct DelayLine {
        alignas(16) float interpolator[4] = {};
        std::vector<float> buffer;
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
    alignas(16) float damping[4] = {}; // k of the dampers, every lane
    alignas(16) float shelf[4] = {};   // shelf gain of the dampers, every lane
    Diffuser diffusers[maxDiffusers];
    DelayLine lines[stageCount];
    std::uint32_t writeIndex = 0; // float index of the newest frame of every line (a multiple of 4)
    std::uint32_t mask = 0;       // length of every line in floats, minus 1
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

} // namespace detail

inline Frame Tank::tick(Frame x)
{
    Lanes diffused = Lanes::of(x.left, x.right, 0.0f, 0.0f);
    for (std::uint32_t j = 0; j < diffuserCount; ++j)
        diffused = diffusers[j].process(diffused);
    const Lanes u = pick<0, 1, 0, 1>(diffused); // (uL, uR, uL, uR)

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

    // Every tap's length D = i + f gives its allpass coefficient
    // eta = (0.9 - f) / (1.1 + f) and its read positions: the frame i + 1
    // ticks old (newer) and the one before it (older), as float indices.
    alignas(16) std::uint32_t newer[2 * stageCount];
    alignas(16) std::uint32_t older[2 * stageCount];
    Lanes eta[4];
    const __m128i newest = _mm_set1_epi32(static_cast<std::int32_t>(writeIndex));
    const __m128i wrap = _mm_set1_epi32(static_cast<std::int32_t>(mask));
    const __m128i oneFrame = _mm_set1_epi32(4);
    for (int q = 0; q < 4; ++q) {
        const Split d = splitTruncated(Lanes::load(lengths + 4 * q) + offsets[q]);
        eta[q] = (Lanes::all(0.9f) - d.fraction) / (Lanes::all(1.1f) + d.fraction);
        const __m128i at = _mm_and_si128(_mm_sub_epi32(newest, _mm_slli_epi32(d.whole, 2)), wrap);
        _mm_store_si128(reinterpret_cast<__m128i*>(newer + 4 * q), at);
        _mm_store_si128(reinterpret_cast<__m128i*>(older + 4 * q), _mm_and_si128(_mm_sub_epi32(at, oneFrame), wrap));
    }

    // Every tap is read before any line is written.
    const Lanes k = Lanes::load(damping);
    const Lanes shelfGain = Lanes::load(shelf);
    Lanes z[stageCount];
#pragma GCC unroll 8
    for (int s = 0; s < stageCount; ++s) {
        DelayLine& line = lines[s];
        const float* buffer = line.buffer.data();
        const int tapA = 2 * s, tapB = 2 * s + 1;
        const Lanes a = Lanes::halves(buffer + newer[tapA], buffer + newer[tapB] + 2);
        const Lanes b = Lanes::halves(buffer + older[tapA], buffer + older[tapB] + 2);
        const Lanes e = s % 2 == 0 ? detail::firstStage(eta[s / 2]) : detail::secondStage(eta[s / 2]);
        const Lanes previous = Lanes::load(line.interpolator);
        const Lanes y = e * (a - previous) + b;
        y.store(line.interpolator);

        const Lanes g = Lanes::load(gains + 4 * (s / 2));
        const Lanes v = y * (s % 2 == 0 ? detail::firstStage(g) : detail::secondStage(g));
        Damper& damper = dampers[s];
        const Lanes before = Lanes::load(damper.state);
        const Lanes state = before + k * (v - before);
        state.store(damper.state);
        z[s] = state + shelfGain * (v - state);
    }

    Lanes sum = z[0];
    for (int k = 1; k < stageCount; ++k)
        sum = sum + z[k];

    writeIndex = (writeIndex + 4u) & mask;
    auto write = [&](int line, Lanes frame) { frame.store(lines[line].buffer.data() + writeIndex); };
    write(1, z[0] + detail::crossTerm(z[0]) + u);
    write(2, z[1] - detail::crossTerm(z[1]) + u);
    write(3, z[2] + detail::crossTerm(z[2]) - u);
    write(4, z[3] - detail::crossTerm(z[3]) - u);
    write(5, z[4] + detail::crossTerm(z[4]) + u);
    write(6, z[5] - detail::crossTerm(z[5]) + u);
    write(7, z[6] + detail::crossTerm(z[6]) - u);
    write(0, z[7] - detail::crossTerm(z[7]) - u);

    return {sum.lane0(), sum.lane3()};
}

} // namespace Reverb
