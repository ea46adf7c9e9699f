#include "effects/staticut/Plugin.h"

#include <algorithm>
#include <cmath>

#include "effects/staticut/Design.h"
#include "kiv/EffectTraits.h"
#include "kiv/dsp/NoiseRing.h"

namespace Staticut {

static_assert(kiv::Effect<Plugin>);
static_assert(kiv::OffersTail<Plugin>);

namespace {

// Damping and pole frequency of the 24 dB sections: Butterworth (Sharp) or
// two critically damped sections (Soft).
constexpr double sharpDamping1 = 0.7654, sharpPole1 = 0.9238726697981708;
constexpr double sharpDamping2 = 1.8478, sharpPole2 = 0.3826340157382769;
constexpr double softDamping = 2.0;
constexpr double butterworthDamping = 1.4142135623730951;

// Radius of the larger pole of 1 + a1 z⁻¹ + a2 z⁻².
double poleRadius(const Biquad& b)
{
    const double disc = b.a1 * b.a1 - 4.0 * b.a2;
    return disc < 0.0 ? std::sqrt(b.a2) : (std::fabs(b.a1) + std::sqrt(disc)) * 0.5;
}

// The sections as state-space filters of one channel (their s, or s1 and s2).
kiv::LinearFilter asFilter(const FirstOrder& f) { return kiv::firstOrderSection(f.b0, f.b1, f.a1); }

kiv::LinearFilter asFilter(const Biquad& b) { return kiv::biquadSection(b.b0, b.b1, b.b2, b.a1, b.a2); }

} // namespace

Plugin::Plugin(kiv::IHost& host) : kiv::PluginBase(host)
{
    params = {&type, &order, &edge, &cutoff};
}

void Plugin::setSampleRate(std::int32_t rate)
{
    sampleRate = static_cast<std::uint32_t>(rate);
    clearStates();
    updateCoefficients();
}

void Plugin::reset() { clearStates(); }

void Plugin::parameterChanged(std::uint32_t id)
{
    switch (id) {
    case Type:
        filterType = static_cast<std::int32_t>(type.index());
        break;
    case Order:
        // Stored values are clamped to the list, so this only guards the switch in process.
        filterOrder = static_cast<std::int32_t>(std::clamp(order.index(), 0L, 2L));
        break;
    case Edge:
        edgeMode = static_cast<std::int32_t>(edge.index());
        break;
    case Cutoff: {
        // The states run on, carried over to the new design.
        const double before = designRatio();
        const double a1Before[] = {section1.a1, section2.a1};
        cutoffHz = static_cast<double>(std::exp2(cutoff.modulated()));
        updateCoefficients();
        const double after = designRatio();
        if (after != before && filterOrder >= 1) {
            // A high-pass rings with the low band it takes away, of which a
            // lower cutoff takes away about that fraction; carried whole, it
            // plays back as a step of up to twice full scale.
            const double ratio = after / before;
            const double level = filterType != 0 && ratio < 1.0 ? ratio : 1.0;
            section1.carryState(a1Before[0], ratio, level);
            if (filterOrder == 2)
                section2.carryState(a1Before[1], ratio, level);
        }
        return;
    }
    default:
        return;
    }
    updateCoefficients();
    clearStates();
}

double Plugin::designRatio() const
{
    const double w = cutoffHz / static_cast<double>(sampleRate);
    return filterType != 0 ? design::highpassRatio(w) : w;
}

void Plugin::updateCoefficients()
{
    using namespace design;
    const double w = cutoffHz / static_cast<double>(sampleRate);
    const bool highpass = filterType != 0;
    const bool sharp = edgeMode == 1;
    switch (filterOrder) {
    case 0:
        if (highpass)
            firstOrderHighpass(firstOrder, highpassRatio(w));
        else
            firstOrderLowpass(firstOrder, w);
        break;
    case 1: {
        const double d = sharp ? butterworthDamping : softDamping;
        if (highpass)
            secondOrderHighpass(section1, highpassRatio(w), d);
        else
            secondOrderLowpass(section1, w, d, poleFrequency(d));
        break;
    }
    case 2:
        if (highpass) {
            secondOrderHighpass(section1, highpassRatio(w), sharp ? sharpDamping1 : softDamping);
            secondOrderHighpass(section2, highpassRatio(w), sharp ? sharpDamping2 : softDamping);
        } else {
            secondOrderLowpass(section1, w, sharp ? sharpDamping1 : softDamping, sharp ? sharpPole1 : 0.0);
            secondOrderLowpass(section2, w, sharp ? sharpDamping2 : softDamping, sharp ? sharpPole2 : 0.0);
        }
        break;
    default:
        break;
    }
    updateTail();
}

void Plugin::updateTail()
{
    kiv::LinearFilter filter;
    double radius = 0.0;
    bool oscillates = false;
    switch (filterOrder) {
    case 0:
        filter = asFilter(firstOrder);
        radius = std::fabs(firstOrder.a1);
        break;
    case 1:
        filter = asFilter(section1);
        radius = poleRadius(section1);
        oscillates = edgeMode == 1; // Soft sections have a double real pole

        break;
    case 2:
        filter = kiv::inSeries(asFilter(section1), asFilter(section2));
        radius = std::max(poleRadius(section1), poleRadius(section2));
        oscillates = edgeMode == 1;
        break;
    default:
        break;
    }
    tail.store(kiv::noiseRingFrames(filter, sampleRate, radius, oscillates), std::memory_order_relaxed);
}

void Plugin::clearStates()
{
    section1.clear();
    section2.clear();
    firstOrder.clear();
}

void Plugin::recoverFromNonFinite()
{
    if (!kiv::isFinite(firstOrder.s) || !kiv::isFinite(section1.s1) || !kiv::isFinite(section1.s2) ||
        !kiv::isFinite(section2.s1) || !kiv::isFinite(section2.s2))
        clearStates();
}

} // namespace Staticut
