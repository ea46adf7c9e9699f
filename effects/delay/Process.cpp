// The block and frame loop of the delay.

#include <bit>
#include <cmath>

#include "effects/delay/Plugin.h"
#include "effects/delay/Saturation.h"
#include "kiv/dsp/FlushToZero.h"

namespace Delay {

namespace {

// Exchanges the lanes. It is used for the swapped input mode, for ping-pong and for the cross term
// of the output.
Pair swapped(Pair a) { return {a.right, a.left}; }

// Ands each lane's bit pattern with its mask. An all-ones mask keeps the value and a zero mask
// gives +0.0, so an input lane can be shut off without a branch.
Pair masked(Pair a, kiv::Pair<std::uint64_t> mask)
{
    return {std::bit_cast<double>(std::bit_cast<std::uint64_t>(a.left) & mask.left),
            std::bit_cast<double>(std::bit_cast<std::uint64_t>(a.right) & mask.right)};
}

// y = b0 x + z; z = b1 x - a1 y, on both lanes with shared coefficients.
Pair onePole(const kiv::OnePoleState& f, Pair& z, Pair x)
{
    const Pair y = Pair::both(f.b0) * x + z;
    z = Pair::both(f.b1) * x - Pair::both(f.a1) * y;
    return y;
}

} // namespace

template <class Sample>
void Plugin::process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
{
    // Held for the whole block, so subnormals in the filter and glide states are flushed.
    const kiv::ScopedFlushToZero flushToZero;
    const Block block = beginBlock();
    runFrames(block, inputs[0].channels[0], inputs[0].channels[1], outputs[0].channels[0], outputs[0].channels[1],
              frames);
}

template <class Sample>
void Plugin::runFrames(const Block& block, const Sample* inL, const Sample* inR, Sample* outL, Sample* outR,
                       std::uint32_t frames)
{
    // The block's state in locals, written back at the end.
    double* const line = delayLine.data();
    const std::int32_t mask = indexMask;
    std::int32_t write = writeIndex;
    Pair d1 = smoothedDelay1;
    Pair d2 = smoothedDelay2;
    const Pair target = targetDelay;
    const Pair k = smoothingCoefficient;
    Pair phase = trianglePhase;
    // The triangle phase spans [0, 2), so it steps by twice the LFO increment. For example, 1 Hz
    // at 48 kHz steps 2/48000 and completes a cycle in 48000 frames.
    const Pair phaseStep = Pair::both(2.0) * lfoIncrement;
    kiv::RotatingPhasor sine = sinePhasor;
    kiv::Random randomL = noiseLeft;
    kiv::Random randomR = noiseRight;
    WowFilter wow = wowFilter;
    // The sample rate times 0.001 in single precision is samples per millisecond, so the filtered
    // wow counts in milliseconds of delay.
    const double wowScale = sampleRate * 0.0010000000474974513;
    Pair highZ{highCutFilter.z[0], highCutFilter.z[1]};
    Pair lowZ{lowCutFilter.z[0], lowCutFilter.z[1]};
    const kiv::OnePoleState high = highCutFilter;
    const kiv::OnePoleState low = lowCutFilter;
    const bool highOn = highCutOn;
    const bool lowOn = lowCutOn;
    const Pair depth = depthFactor;
    const Pair gain = feedbackGain;
    const Pair dry = dryGain;
    const Pair direct = directGain;
    const Pair cross = crossGain;
    const kiv::Pair<std::uint64_t> inMask = inputMask;
    // Input mode, re-read every frame as the value may change under a block.
    float inputValue = input.get();
    long inputMode = std::lroundf(inputValue);
    // Stays (0, 0) unless a value written into the line is not finite.
    Pair poison;

    for (std::uint32_t i = 0; i < frames; ++i) {
        const Pair in{static_cast<double>(inL[i]), static_cast<double>(inR[i])};

        // Two cascaded one-pole glides toward the block's target; only d2 sets the read position.
        d1 += (target - d1) * k;
        d2 += (d1 - d2) * k;

        double lfo;
        if (block.sine) {
            lfo = 0.5 + sine.x;
            sine.advance();
        } else {
            // The triangle rises over phase [0, 1) and falls over [1, 2); for example, phase 1.25
            // gives 0.75. Only the left lane is tested for wrap, and both lanes step together.
            lfo = phase.left >= 1.0 ? 2.0 - phase.left : phase.left;
            phase += phaseStep;
            if (phase.left >= 2.0)
                phase -= Pair::both(2.0);
        }
        // In stereo mode the right lane takes the inverted LFO.
        const Pair m{lfo, block.stereo ? 1.0 - lfo : lfo};

        Pair wowDelay;
        if (block.tape) {
            const Pair u{randomL.next() + 1.0, randomR.next() + 1.0};
            const Pair y = wow.process(u);
            wowDelay = Pair::both(wowScale) * y;
            if (!block.stereo)
                wowDelay.right = wowDelay.left;
        }

        // The delay is d2 (1 - depth m) plus wow. For example, d2 = 4800, depth 0.1 and m 0.5 give
        // 4560 samples.
        const Pair d = d2 - depth * d2 * m + wowDelay;
        // Truncation splits the delay into a frame offset and a fraction. For d = 10.25, a is 10
        // frames and b 11 frames before the last written frame, and wet = a + 0.25 (b - a).
        const std::int32_t iL = static_cast<std::int32_t>(d.left);
        const std::int32_t iR = static_cast<std::int32_t>(d.right);
        const Pair f = d - Pair{static_cast<double>(iL), static_cast<double>(iR)};
        const std::int32_t aL = (write - iL) & mask;
        const std::int32_t aR = (write - iR) & mask;
        const Pair a{line[2 * aL], line[2 * aR + 1]};
        const Pair b{line[2 * ((aL - 1) & mask)], line[2 * ((aR - 1) & mask) + 1]};
        const Pair wet = a + (b - a) * f;

        // lroundf runs only when the value differs from the last one seen.
        const float v = input.get();
        if (v != inputValue) {
            inputValue = v;
            inputMode = std::lroundf(v);
        }
        Pair lineIn = in;
        if (inputMode == 1)
            lineIn = swapped(in);
        else if (inputMode == 2)
            lineIn = Pair::both((in.left + in.right) * 0.7071);
        lineIn = masked(lineIn, inMask);

        // The loop input is the scaled echo plus the routed input; in Tape it is then saturated
        // and given hiss at 0.0004 of the noise.
        Pair s = gain * wet + lineIn;
        if (block.tape) {
            s = saturate(s);
            s += Pair{randomL.next(), randomR.next()} * Pair::both(0.0004);
        }
        if (highOn)
            s = onePole(high, highZ, s);
        if (lowOn)
            s = onePole(low, lowZ, s);
        // Swapping after the filters writes each lane's loop signal into the other lane.
        if (block.pingPong != 0)
            s = swapped(s);
        // s times 0 is 0 for finite s, but NaN for an infinity or NaN. One such frame therefore
        // makes poison non-finite for the rest of the block.
        poison += s * Pair::both(0.0);

        // The index advances before the store, so writeIndex always names the newest frame.
        write = (write + 1) & mask;
        line[2 * write] = s.left;
        line[2 * write + 1] = s.right;

        const Pair y = dry * in + direct * wet + cross * swapped(wet);
        outL[i] = static_cast<Sample>(y.left);
        outR[i] = static_cast<Sample>(y.right);
    }

    writeIndex = write;
    smoothedDelay1 = d1;
    smoothedDelay2 = d2;
    trianglePhase = phase;
    sinePhasor = sine;
    noiseLeft = randomL;
    noiseRight = randomR;
    wowFilter = wow;
    highCutFilter.z[0] = highZ.left;
    highCutFilter.z[1] = highZ.right;
    lowCutFilter.z[0] = lowZ.left;
    lowCutFilter.z[1] = lowZ.right;
    // Checked once per block instead of per frame.
    if (!kiv::isFinite(poison))
        recover();
}

// The two sample types the host can use.
template void Plugin::process<float>(const kiv::AudioBus<float>*, kiv::AudioBus<float>*, std::uint32_t);
template void Plugin::process<double>(const kiv::AudioBus<double>*, kiv::AudioBus<double>*, std::uint32_t);

} // namespace Delay
