/*
 * Connects the host to the single-precision compressor core. Parameter changes are converted into
 * the core's units and passed on, and the look-ahead delay is reported as latency whenever the
 * rate or the limiter setting changes. Each block is split into chunks of at most chunkFrames
 * frames. Double buffers pass through float stack arrays one chunk at a time, and unusable buses
 * produce zeros on every output channel that exists.
 */
#include "effects/comp/Plugin.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "kiv/EffectTraits.h"
#include "kiv/dsp/FlushToZero.h"

namespace Comp {

static_assert(kiv::Effect<Plugin>, "Comp::Plugin must meet the effect contract");
static_assert(kiv::OffersGainReduction<Plugin>, "Comp::Plugin must offer gainReductionDb");
static_assert(kiv::OffersTail<Plugin>, "Comp::Plugin must report its tail");

Plugin::Plugin(kiv::IHost& host) : kiv::PluginBase(host)
{
    // Listing order, which is not id order: LimiterAttack (id 7) comes before Output (id 5).
    params = {&threshDown, &threshUp, &ratio, &attack, &release, &limiterAttack, &output};
}

void Plugin::setSampleRate(std::int32_t rate)
{
    // Odd rates are clamped to [1, 1536000] by the core.
    compressor.setSampleRate(rate);
    // The look-ahead keeps its time, so its length in frames follows the rate.
    host->setLatency(compressor.lookaheadDelay());
}

void Plugin::reset() { compressor.reset(); }

void Plugin::parameterChanged(std::uint32_t id)
{
    switch (id) {
    case ThreshDown:
        compressor.setThreshDown(threshDown.modulated());
        break;
    case ThreshUp:
        compressor.setThreshUp(threshUp.modulated());
        break;
    case Ratio:
        // modulated() is taken as log2 of the ratio, so a value of 0 gives a ratio of 1 and about
        // 4.32 gives 20.
        compressor.setRatio(std::exp2(ratio.modulated()));
        break;
    case Attack: {
        // The stored cube root is cubed through toExternal so the range ends come back exact: the
        // top end gives 20 ms, hence 0.02 s, not 20.000002 ms.
        const float stored = attack.get();
        compressor.setAttack(attack.toExternal(stored) * 0.001f);
        break;
    }
    case Release:
        // The same log2 form in milliseconds: 200 ms gives 0.2 s.
        compressor.setRelease(std::exp2(release.modulated()) * 0.001f);
        break;
    case Output:
        compressor.setOutput(output.modulated());
        break;
    case LimiterAttack:
        applyLimiterAttack();
        break;
    default:
        break;
    }
}

// "Off" -1 s (limiter off), "0 ms" 0, then 1, 2, 4, 8 ms: ((1 << k) >> 2) ms.
float Plugin::limiterSeconds() const
{
    // The index is clamped to the six entries. k = 1 gives (2 >> 2) = 0 ms, k = 3 gives 8 >> 2 = 2
    // ms, k = 5 gives 32 >> 2 = 8 ms, and k = 0 gives -1 (off).
    const long k = std::clamp(limiterAttack.index(), 0L, 5L);
    return k > 0 ? static_cast<float>((1 << k) >> 2) * 0.001f : -1.0f;
}

void Plugin::applyLimiterAttack()
{
    // The latency is read only after the core has applied the new look-ahead, so it reports the
    // new delay.
    compressor.setLimiterAttack(limiterSeconds());
    // lround(fs max(0, A)) frames, the core's delay N - 1.
    host->setLatency(compressor.lookaheadDelay());
}

template <class Sample>
void Plugin::processBlock(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs,
                          std::uint32_t frames)
{
    if (outputs == nullptr || outputs[0].channels == nullptr)
        return;
    kiv::AudioBus<Sample>& out = outputs[0];
    // Both stereo channels must exist on both the input and the output side.
    const bool usable = inputs != nullptr && inputs[0].channels != nullptr && inputs[0].channelCount >= 2 &&
        inputs[0].channels[0] != nullptr && inputs[0].channels[1] != nullptr && out.channelCount >= 2 &&
        out.channels[0] != nullptr && out.channels[1] != nullptr;
    if (!usable) {
        // The frame count is used as given, so each non-null output channel is zeroed over the
        // whole block.
        for (std::size_t c = 0; c < out.channelCount; ++c)
            if (out.channels[c] != nullptr)
                std::fill(out.channels[c], out.channels[c] + frames, Sample(0));
        return;
    }

    kiv::ScopedFlushToZero flushToZero;
    const Sample* inLeft = inputs[0].channels[0];
    const Sample* inRight = inputs[0].channels[1];
    Sample* outLeft = out.channels[0];
    Sample* outRight = out.channels[1];
    // Once per block, before any chunk.
    compressor.beginBlock();
    for (std::uint32_t start = 0; start < frames; start += Compressor::chunkFrames) {
        // The last chunk may be shorter: 150 frames run as 64, 64 and 22.
        const std::uint32_t n = std::min(Compressor::chunkFrames, frames - start);
        if constexpr (std::is_same_v<Sample, float>) {
            // The core reads a chunk's inputs before it writes its outputs:
            // the buses may share memory.
            compressor.processChunk(inLeft + start, inRight + start, outLeft + start, outRight + start, n);
        } else {
            // 64-bit samples are rounded to single precision for the core.
            float left[Compressor::chunkFrames];
            float right[Compressor::chunkFrames];
            for (std::uint32_t i = 0; i < n; ++i) {
                left[i] = static_cast<float>(inLeft[start + i]);
                right[i] = static_cast<float>(inRight[start + i]);
            }
            // Each array is both input and output, which processChunk allows because it reads a
            // chunk before writing it.
            compressor.processChunk(left, right, left, right, n);
            for (std::uint32_t i = 0; i < n; ++i) {
                outLeft[start + i] = static_cast<Sample>(left[i]);
                outRight[start + i] = static_cast<Sample>(right[i]);
            }
        }
    }
}

void Plugin::process(const kiv::AudioBus<float>* inputs, kiv::AudioBus<float>* outputs, std::uint32_t frames)
{
    // Both sample types share processBlock; the double overload rounds to float for the core.
    processBlock(inputs, outputs, frames);
}

void Plugin::process(const kiv::AudioBus<double>* inputs, kiv::AudioBus<double>* outputs, std::uint32_t frames)
{
    processBlock(inputs, outputs, frames);
}

} // namespace Comp
