/*
 * Applies the crusher's noted parameter ids once per block, updating the quantiser and the
 * sample-and-hold period. The period is recomputed from the sample rate and the Decimate
 * frequency.
 */
#include "effects/crusher/Plugin.h"

#include <cmath>

#include "kiv/EffectTraits.h"

namespace Crusher {

static_assert(kiv::Effect<Plugin>);
static_assert(kiv::OffersTail<Plugin>);

Plugin::Plugin(kiv::IHost& host) : kiv::PluginBase(host)
{
    params = {&resolution, &decimate};
    // The derived state is built from the defaults, so it is ready before any host change.
    applyChange(Resolution);
    applyChange(Decimate);
}

void Plugin::setSampleRate(std::int32_t rate)
{
    if (rate < 1)
        return; // meaningless; keep the current rate
    sampleRate = static_cast<double>(rate);
    updateHoldPeriod();
}

void Plugin::reset() { sampleHold.reset(); }

void Plugin::updateDerived()
{
    changed.take().forEach([this](std::uint32_t id) { applyChange(id); });
}

void Plugin::applyChange(std::uint32_t id)
{
    switch (id) {
    case Resolution:
        quantiser.setBits(resolution.modulated());
        break;
    case Decimate:
        // A new period also realigns the hold phase.
        if (appliedDecimate.moved(decimate) || handedOver(Decimate))
            updateHoldPeriod();
        break;
    default:
        break;
    }
}

std::uint32_t Plugin::tailFrames() const
{
    const double frequency = std::exp2(decimate.modulated());
    const auto period = static_cast<std::uint32_t>(SampleHold::periodFor(sampleRate, frequency));
    // Half the period, rounded up, plus one: a period of 10 gives 11 / 2 + 1 = 6 frames.
    return (period + 1) / 2 + 1;
}

void Plugin::updateHoldPeriod()
{
    const double frequency = std::exp2(decimate.modulated()); // single precision, widened
    sampleHold.setPeriod(SampleHold::periodFor(sampleRate, frequency));
}

} // namespace Crusher
