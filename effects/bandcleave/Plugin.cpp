#include "effects/bandcleave/Plugin.h"

#include <algorithm>
#include <cmath>

#include "kiv/EffectTraits.h"

namespace Bandcleave {

static_assert(kiv::Effect<Plugin>);
static_assert(kiv::inputBusCount<Plugin> == 1 && kiv::outputBusCount<Plugin> == 3);
static_assert(kiv::OffersTail<Plugin>);

Plugin::Plugin(kiv::IHost& host) : kiv::PluginBase(host)
{
    params = {&filterOrder, &splitFreq1, &splitFreq2};
}

void Plugin::setSampleRate(std::int32_t rate)
{
    if (rate <= 0)
        return;
    samplePeriod = 1.0 / static_cast<double>(rate);
    updateSplit1();
    updateSplit2();
}

void Plugin::reset() { crossover.reset(); }

void Plugin::parameterChanged(std::uint32_t id)
{
    switch (id) {
    case SplitFreq1:
        updateSplit1();
        break;
    case SplitFreq2:
        updateSplit2();
        break;
    case FilterOrder:
        crossover.setOrder4(filterOrder.index() != 0);
        break;
    default:
        break;
    }
}

std::uint32_t Plugin::tailFrames() const
{
    constexpr double periods = 3.0;
    const double lowest = std::exp2(std::min(splitFreq1.modulated(), splitFreq2.modulated()));
    return static_cast<std::uint32_t>(std::ceil(periods / (lowest * samplePeriod)));
}

void Plugin::updateSplit1()
{
    crossover.setSplit1(warpedCutoff(std::exp2(splitFreq1.modulated()), samplePeriod));
}

// The band count follows the stored value alone, so modulation moves split 2
// but never switches between two and three bands.
void Plugin::updateSplit2()
{
    crossover.setThreeBand(static_cast<double>(splitFreq2.fraction()) < 0.999);
    crossover.setSplit2(warpedCutoff(std::exp2(splitFreq2.modulated()), samplePeriod));
}

} // namespace Bandcleave
