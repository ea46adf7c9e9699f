#include "effects/bandcleave/Plugin.h"

#include <algorithm>
#include <cmath>

#include "kiv/EffectTraits.h"
#include "kiv/dsp/NoiseRing.h"

namespace Bandcleave {

static_assert(kiv::Effect<Plugin>);
static_assert(kiv::inputBusCount<Plugin> == 1 && kiv::outputBusCount<Plugin> == 3);
static_assert(kiv::OffersTail<Plugin>);

namespace {

// One section of a split's low or high side, at the prewarped cutoff g: a
// bilinear first-order section (second order, two of them in series) or a
// Butterworth biquad (fourth order, likewise).
kiv::LinearFilter firstOrder(double g, bool high)
{
    // H = (b0 + b1 z^-1) / (1 + a1 z^-1)
    const double a1 = (g - 1.0) / (g + 1.0);
    const double b0 = high ? 1.0 / (g + 1.0) : g / (g + 1.0);
    return kiv::firstOrderSection(b0, high ? -b0 : b0, a1);
}

kiv::LinearFilter butterworth(double g, bool high)
{
    const double n = 1.0 / (1.0 + sqrt2 * g + g * g);
    const double a1 = 2.0 * (g * g - 1.0) * n;
    const double a2 = (1.0 - sqrt2 * g + g * g) * n;
    const double b0 = high ? n : g * g * n;
    return kiv::biquadSection(b0, high ? -2.0 * n : 2.0 * b0, b0, a1, a2);
}

// The longer ring of a split's two sides after a second of full-scale noise.
std::uint32_t splitRing(double g, bool order4, std::uint32_t rate)
{
    std::uint32_t longest = 0;
    for (const bool high : {false, true}) {
        const kiv::LinearFilter one = order4 ? butterworth(g, high) : firstOrder(g, high);
        const double radius = order4 ? std::sqrt((1.0 - sqrt2 * g + g * g) / (1.0 + sqrt2 * g + g * g))
                                     : std::fabs((g - 1.0) / (g + 1.0));
        longest = std::max(longest, kiv::noiseRingFrames(kiv::inSeries(one, one), rate, radius, order4));
    }
    return longest;
}

} // namespace

Plugin::Plugin(kiv::IHost& host) : kiv::PluginBase(host)
{
    params = {&filterOrder, &splitFreq1, &splitFreq2};
}

void Plugin::setSampleRate(std::int32_t rate)
{
    if (rate <= 0)
        return;
    samplePeriod = 1.0 / static_cast<double>(rate);
    sampleRate = static_cast<std::uint32_t>(rate);
    updateSplit1();
    updateSplit2();
}

void Plugin::reset() { crossover.reset(); }

void Plugin::updateDerived()
{
    const kiv::ChangedIds moved = changed.take();
    if (moved.has(SplitFreq1))
        updateSplit1();
    if (moved.has(SplitFreq2))
        updateSplit2();
    if (moved.has(FilterOrder))
        crossover.setOrder4(filterOrder.index() != 0);
}

// Each split rings as its low and high sides do; with three bands a signal
// may pass both splits, one ring feeding the other.
std::uint32_t Plugin::tailFrames() const
{
    const bool order4 = filterOrder.index() != 0;
    const double g1 = warpedCutoff(std::exp2(splitFreq1.modulated()), samplePeriod);
    std::uint32_t frames = splitRing(g1, order4, sampleRate);
    if (static_cast<double>(splitFreq2.fraction()) < 0.999) {
        const double g2 = warpedCutoff(std::exp2(splitFreq2.modulated()), samplePeriod);
        frames += splitRing(g2, order4, sampleRate);
    }
    return frames;
}

void Plugin::updateSplit1() { crossover.setSplit1(warpedCutoff(std::exp2(splitFreq1.modulated()), samplePeriod)); }

// The band count follows the stored value alone, so modulation moves split 2
// but never switches between two and three bands.
void Plugin::updateSplit2()
{
    crossover.setThreeBand(static_cast<double>(splitFreq2.fraction()) < 0.999);
    crossover.setSplit2(warpedCutoff(std::exp2(splitFreq2.modulated()), samplePeriod));
}

} // namespace Bandcleave
