#include "effects/erosion/Plugin.h"

#include <algorithm>
#include <cmath>

#include <xmmintrin.h>

#include "kiv/EffectTraits.h"
#include "kiv/dsp/FastMath.h"

namespace Erosion {

static_assert(kiv::Effect<Plugin>, "Erosion::Plugin must meet the effect contract");
static_assert(kiv::OffersTail<Plugin>);

namespace {

// 80 / sqrt(f) in single precision from the processor's reciprocal square
// root estimate h0 and one Newton step: h = (h0 * -0.5) ((f h0) h0 - 3).
// The estimate differs between processor makers; the step leaves about 1e-7.
double noiseGainFor(float f)
{
    const float h0 = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(f)));
    const float h = (h0 * -0.5f) * ((f * h0) * h0 - 3.0f);
    return static_cast<double>(h * 80.0f);
}

} // namespace

Plugin::Plugin(kiv::IHost& host) : kiv::PluginBase(host)
{
    params = {&mode, &source, &frequency, &q, &depth};
}

void Plugin::setSampleRate(std::int32_t rate)
{
    rate = std::clamp(rate, minSampleRate, maxSampleRate);
    // rate / 10 frames, at least one: below 10 Hz the division gives none, and
    // nextPow2(0) would wrap to 0 and leave the mask at all ones.
    const std::uint32_t wanted = std::max<std::uint32_t>(static_cast<std::uint32_t>(rate) / 10u, 1u);
    const std::uint32_t frameCount = kiv::nextPow2(wanted);
    delayLine.assign(2 * static_cast<std::size_t>(frameCount), 0.0);
    line.frames = delayLine.data();
    line.writeIndex = 0;
    line.indexMask = frameCount - 1;
    sampleRate = static_cast<std::uint32_t>(rate);
    updateDepth();
    updateFrequency();
}

void Plugin::reset()
{
    std::fill(delayLine.begin(), delayLine.end(), 0.0);
    svfState = {};
    line.prevDelay = {};
    line.integrator = {};
    line.prevRead = {};
}

void Plugin::updateDerived()
{
    changed.take().forEach([this](std::uint32_t id) { applyChange(id); });
}

void Plugin::applyChange(std::uint32_t id)
{
    switch (id) {
    case Mode:
        modeIndex = static_cast<std::int32_t>(mode.index());
        updateDepth();
        break;
    case Source:
        // Every dispatch restarts the noise, also with an unchanged value.
        sourceIndex = static_cast<std::int32_t>(source.index());
        noise.restart(sourceIndex == WideNoise);
        break;
    case Frequency:
        updateFrequency();
        break;
    case Q: {
        const float fraction = q.fraction();
        damping = static_cast<double>(fraction) * -1.95 + 2.0; // 2 at 0 % down to 0.05 at 100 %
        bandpassNorm = std::sqrt(damping * 0.5);
        break;
    }
    case Depth:
        updateDepth();
        break;
    default:
        break;
    }
}

void Plugin::updateDepth()
{
    const float d = depth.fraction();
    if (modeIndex == Normal)
        depthAmount = static_cast<float>(sampleRate) * ((0.006f * d) * d); // up to 6 ms of samples
    else
        depthAmount = d;
}

void Plugin::updateFrequency()
{
    const float f = std::exp2(frequency.modulated());
    noiseGain = noiseGainFor(f);
    const double w = static_cast<double>(f / static_cast<float>(sampleRate));
    phasor.setAngle(6.2831854820251465 * w); // 2 pi as a float; the phasor's state runs on
    svfG = static_cast<float>(w * 3.141592653589793);
}

std::uint32_t Plugin::tailFrames() const
{
    if (modeIndex != Normal)
        return 0;
    // The sine keeps the delay within depthAmount (its radius is renormalised
    // to within a few parts in a million). Noise sets it to (2 + v) times
    // half of it, v the band-passed noise: its gain 80 / sqrt(f) and the norm
    // sqrt(k / 2) make the band's power independent of frequency and Q, an
    // RMS below sqrt(3600 / rate) (0.25 at 48 kHz). Ten times that is taken
    // as its reach, beyond which a draw is too rare to count; the ring bounds
    // every read.
    const std::uint32_t ringFrames = line.indexMask + 1;
    double reach = std::ceil(depthAmount) + 2.0;
    if (sourceIndex != Sine) {
        const double spread = 10.0 * std::sqrt(3600.0 / static_cast<double>(sampleRate));
        reach = std::ceil(static_cast<double>(depthAmount) * 0.5 * (2.0 + spread)) + 2.0;
    }
    const auto frames = static_cast<std::uint32_t>(std::min(reach, static_cast<double>(ringFrames)));
    return frames + leakDecayFrames;
}

} // namespace Erosion
