/*
 * Turns the chorus parameters into the values process uses. setSampleRate sizes the delay line and
 * wet filters, then reapplies offset, depth and rate, since all three are counted in samples.
 * updateDerived drains the noted ids through applyChange. Type and rate changes also refresh the
 * mix gains, because the voice count enters their normalisation. After each block
 * recoverFromNonFinite clears non-finite data, and tailFrames estimates the tail from the type's
 * longest delay plus the filters' ring.
 */
#include "effects/chorus/Plugin.h"

#include <algorithm>
#include <cmath>

#include "kiv/EffectTraits.h"
#include "kiv/dsp/FastMath.h"

namespace Chorus {

static_assert(kiv::Effect<Plugin>, "Chorus::Plugin must meet the effect contract");
static_assert(kiv::OffersTail<Plugin>, "Chorus::Plugin must report its tail");

Plugin::Plugin(kiv::IHost& host) : kiv::PluginBase(host)
{
    params = {&type, &offset, &depth, &rate, &width, &invert, &mix};
}

void Plugin::setSampleRate(std::int32_t newRate)
{
    if (newRate < 1)
        return; // meaningless; keep the current rate
    const auto r = static_cast<std::uint32_t>(newRate);
    // A fifth of a second, rounded up to a power of two for masking. Below
    // about 100 Hz that can fall short of the longest delay (0.16 s, its
    // interpolation neighbour and rounding), which then sets the size.
    const auto longest = static_cast<std::uint32_t>(std::uint64_t{r} * 4 / 25 + 3);
    // At 44100 Hz, r/5 = 8820 beats longest = 7056 + 3 = 7059, giving 16384 frames; at 50 Hz,
    // longest = 11 beats 10, giving 16.
    const std::uint32_t frames = kiv::nextPow2(std::max(r / 5, longest));
    lineMemory.assign(2 * static_cast<std::size_t>(frames), 0.0);
    delayLine = DelayLine(lineMemory.data(), frames);
    sampleRate = r;
    highpass.setHighpass120(r);
    lowpass.setLowpass8k(r);
    // Stored here so tailFrames only has to add it.
    ringFrames = highpass.ringFrames() + lowpass.ringFrames();
    applyChange(OffsetId);
    applyChange(DepthId);
    applyChange(RateId);
}

void Plugin::reset()
{
    delayLine.clear();
    lowpass.reset();
    highpass.reset();
}

void Plugin::updateDerived()
{
    changed.take().forEach([this](std::uint32_t id) { applyChange(id); });
}

void Plugin::applyChange(std::uint32_t id)
{
    const auto r = static_cast<float>(sampleRate);
    switch (id) {
    case TypeId:
        voiceType = static_cast<std::int32_t>(type.index());
        // Switching to plain Chorus restarts both triangles from phase 0.
        if (voiceType == ChorusVoices)
            lfos.restartTriangles();
        updateRate();
        break;
    case OffsetId:
        offsetSamples = r * (offset.modulated() * 0.001f);
        break;
    case DepthId:
        depthSamples = r * (std::exp2(depth.modulated()) * 0.001f);
        break;
    case RateId:
        updateRate();
        break;
    case WidthId:
    case MixId:
    case InvertId:
        updateGains();
        break;
    default:
        break;
    }
}

void Plugin::updateRate()
{
    // f is the rate over the sample rate: at 1 Hz and 44100 Hz, about 2.27e-5 per sample.
    const float f = std::exp2(rate.modulated()) / static_cast<float>(sampleRate);
    lfos.setRate(static_cast<double>(f), voiceType == ChorusPlus);
    updateGains();
}

void Plugin::updateGains()
{
    gains = mixGains(mix.fraction(), invert.on(), width.modulated(), voiceCount(voiceType));
}

void Plugin::recoverFromNonFinite(std::uint32_t frames)
{
    const bool lineScrubbed = delayLine.scrub(frames);
    // Both filters are reset together whenever either holds a non-finite state, and also whenever
    // the line held non-finite samples.
    if (lineScrubbed || !kiv::isFinite(lowpass.z) || !kiv::isFinite(highpass.z)) {
        lowpass.reset();
        highpass.reset();
    }
}

std::uint32_t Plugin::tailFrames() const
{
    const auto o = static_cast<double>(offsetSamples);
    const auto d = static_cast<double>(depthSamples);
    double longest;
    switch (voiceType) {
    case ChorusPlus: longest = o + d * (2.0 * chorusPlusScale); break;
    case Ensemble: longest = (o + d * 1.5) * 0.2; break;
    case Dim:
    case DimPlus: longest = 2.0 * (o + d); break;
    default: longest = o + d; break; // "Chorus", "Wobble"
    }
    // The whole frames behind the newest one that the interpolation reads.
    const auto frames = static_cast<std::uint64_t>(longest) + 2 + ringFrames;
    // Clamped just below kiv::infiniteTail, so a long estimate is never reported as an infinite
    // tail.
    return frames < kiv::infiniteTail ? static_cast<std::uint32_t>(frames) : kiv::infiniteTail - 1;
}

} // namespace Chorus
