/*
 * Turns parameter values into the settings of the tank, pre-delay, cut filters and gains.
 * setSampleRate recomputes everything derived; parameterChanged recomputes only what depends on
 * the changed id. The order matters: the pre-delay's room is reserved and the tank prepared before
 * the lengths, depth and tail are computed from them. updateTail comes last because it reads the
 * tap lengths, diffuser sizes and pre-delay length.
 */
#include "effects/reverb/Plugin.h"

#include <algorithm>
#include <cmath>

#include "kiv/EffectTraits.h"

namespace Reverb {

static_assert(kiv::Effect<Plugin>);
static_assert(kiv::OffersTail<Plugin>);

namespace {

// Returns 2 to the power of the modulated value; it is also used for metres and milliseconds.
float hertz(const kiv::Parameter& p) { return std::exp2(p.modulated()); }

} // namespace

Plugin::Plugin(kiv::IHost& host) : kiv::PluginBase(host)
{
    setSampleRate(44100);
    params = {&preDelay, &size, &time, &diffusion, &mod, &damp, &lowCut, &highCut, &mix};
}

void Plugin::setSampleRate(std::int32_t rate)
{
    if (rate < 1)
        return; // meaningless; keep the current rate
    sampleRate = static_cast<std::uint32_t>(rate);
    // 100 ms at 44100 Hz needs 4410 frames of delay, plus the one frame a line of length n loses.
    preDelayLine.reserve(sampleRate / 10 + 1); // 100 ms
    tank.prepare(sampleRate);
    updatePreDelay();
    // tank.prepare must come first: configure reads the tank's sample rate.
    updateTank();
    updateGains();
    updateModDepth();
    const float period = 1.0f / static_cast<float>(sampleRate);
    lowCutFilter.design(highpassFor(hertz(lowCut) * period));
    highCutFilter.design(lowpassFor(hertz(highCut) * period));
    updateTail();
}

void Plugin::reset()
{
    preDelayLine.clear();
    tank.clearRing();
    tank.clearDiffusers();
    tank.clearDampers();
    lowCutFilter.state = {};
    highCutFilter.state = {};
}

void Plugin::parameterChanged(std::uint32_t id)
{
    switch (id) {
    case Size:
    case Time:
    case Damp:
        updateTank();
        updateGains();
        updateTail();
        break;
    case Mod:
        updateModDepth();
        break;
    case LowCut:
        lowCutFilter.design(highpassFor(hertz(lowCut) / static_cast<float>(sampleRate)));
        break;
    case HighCut:
        highCutFilter.design(lowpassFor(hertz(highCut) / static_cast<float>(sampleRate)));
        break;
    case Mix:
        updateGains();
        break;
    case Diffusion:
        updateDiffuserCount();
        break;
    case PreDelayTime:
        updatePreDelay();
        updateTail();
        break;
    default:
        break;
    }
}

void Plugin::updateTank()
{
    const float metres = static_cast<float>(static_cast<double>(hertz(size)) * 0.001);
    const float seconds = static_cast<float>(static_cast<double>(hertz(time)) * 0.001);
    tank.configure(metres, seconds, damp.fraction());
}

void Plugin::updateGains()
{
    const float m = mix.fraction();
    dryGain = 1.0f - m * m;
    // With Size 40 m, Time 2000 ms and mix 0.3: dry 0.91, wet sqrt(0.12) x 0.51, about 0.177.
    wetGain = std::sqrt((hertz(size) / hertz(time)) * 6.0f) * (1.0f - (m - 1.0f) * (m - 1.0f));
}

void Plugin::updateModDepth()
{
    // Up to 1 ms, in samples.
    const float depth =
        static_cast<float>(static_cast<double>(mod.fraction()) * (static_cast<double>(tank.sampleRate) * 0.001));
    tank.modDepth[0] = depth;
    tank.modDepth[1] = depth;
}

void Plugin::updateDiffuserCount()
{
    const long count = diffusion.index();
    // Keeps the count within the tank's four diffusers.
    tank.diffuserCount = static_cast<std::uint32_t>(std::clamp(count, 0L, static_cast<long>(Tank::maxDiffusers)));
}

void Plugin::updatePreDelay()
{
    // The +1 is needed because a line of n frames delays by n - 1. For example, 10 ms at 44100 Hz
    // gives 442 frames, a delay of 441.
    const float frames = preDelay.modulated() * static_cast<float>(sampleRate) * 0.001f + 1.0f;
    preDelayLine.setLength(frames >= 1.0f ? static_cast<std::uint32_t>(frames) : 1u);
}

void Plugin::updateTail()
{
    // Low frequencies decay by 60 dB in Time x (100^Damp)^1/4.
    const double decay = static_cast<double>(hertz(time)) * 0.001 * std::pow(100.0, 0.25 * damp.fraction());
    // Time 2000 ms with Damp 0 gives a decay of 2 s, so 132300 frames at 44100 Hz before the taps
    // are added.
    double frames = 1.5 * decay * static_cast<double>(sampleRate);
    frames += static_cast<double>(*std::max_element(std::begin(tank.lengths), std::end(tank.lengths))) + 2.0;
    for (const Tank::Diffuser& diffuser : tank.diffusers)
        frames += static_cast<double>(diffuser.buffer.size());
    frames += static_cast<double>(preDelayLine.length() - 1);
    // The clamp keeps the reported tail below kiv::infiniteTail.
    const double limit = static_cast<double>(kiv::infiniteTail - 1);
    tail.store(static_cast<std::uint32_t>(std::ceil(std::min(frames, limit))), std::memory_order_relaxed);
}

} // namespace Reverb
