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

// What the sections are designed from: the cutoff as a fraction of the
// rate, the order (0 = 6 dB, 1 = 12 dB, 2 = 24 dB), the type and the edge.
struct SectionSettings {
    double w;
    std::int32_t order;
    bool highpass;
    bool sharp;
};

// Designs the sections `s.order` uses; the others keep their coefficients.
void designSections(const SectionSettings& s, FirstOrder& firstOrder, Biquad& section1, Biquad& section2)
{
    using namespace design;
    switch (s.order) {
    case 0:
        if (s.highpass)
            firstOrderHighpass(firstOrder, highpassRatio(s.w));
        else
            firstOrderLowpass(firstOrder, s.w);
        break;
    case 1: {
        const double d = s.sharp ? butterworthDamping : softDamping;
        if (s.highpass)
            secondOrderHighpass(section1, highpassRatio(s.w), d);
        else
            secondOrderLowpass(section1, s.w, d, poleFrequency(d));
        break;
    }
    case 2:
        if (s.highpass) {
            secondOrderHighpass(section1, highpassRatio(s.w), s.sharp ? sharpDamping1 : softDamping);
            secondOrderHighpass(section2, highpassRatio(s.w), s.sharp ? sharpDamping2 : softDamping);
        } else {
            secondOrderLowpass(section1, s.w, s.sharp ? sharpDamping1 : softDamping, s.sharp ? sharpPole1 : 0.0);
            secondOrderLowpass(section2, s.w, s.sharp ? sharpDamping2 : softDamping, s.sharp ? sharpPole2 : 0.0);
        }
        break;
    default:
        break;
    }
}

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

void Plugin::updateDerived()
{
    const kiv::ChangedIds moved = changed.take();
    if (moved.hasAny({Type, Order, Edge})) {
        filterType = static_cast<std::int32_t>(type.index());
        // Stored values are clamped to the list, so this only guards the switch in process.
        filterOrder = static_cast<std::int32_t>(std::clamp(order.index(), 0L, 2L));
        edgeMode = static_cast<std::int32_t>(edge.index());
        cutoffHz = static_cast<double>(std::exp2(cutoff.modulated()));
        updateCoefficients();
        clearStates();
        return;
    }
    if (!moved.has(Cutoff))
        return;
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
}

double Plugin::designRatio() const
{
    const double w = cutoffHz / static_cast<double>(sampleRate);
    return filterType != 0 ? design::highpassRatio(w) : w;
}

void Plugin::updateCoefficients()
{
    designSections({cutoffHz / static_cast<double>(sampleRate), filterOrder, filterType != 0, edgeMode == 1},
                   firstOrder, section1, section2);
}

std::uint32_t Plugin::tailFrames() const
{
    const SectionSettings settings{static_cast<double>(std::exp2(cutoff.modulated())) / static_cast<double>(sampleRate),
                                   static_cast<std::int32_t>(std::clamp(order.index(), 0L, 2L)), type.index() != 0,
                                   edge.index() == 1};
    FirstOrder f;
    Biquad b1, b2;
    designSections(settings, f, b1, b2);
    kiv::LinearFilter filter;
    double radius = 0.0;
    switch (settings.order) {
    case 0:
        filter = asFilter(f);
        radius = std::fabs(f.a1);
        break;
    case 1:
        filter = asFilter(b1);
        radius = poleRadius(b1);
        break;
    default:
        filter = kiv::inSeries(asFilter(b1), asFilter(b2));
        radius = std::max(poleRadius(b1), poleRadius(b2));
        break;
    }
    // Soft sections have a double real pole; Sharp ones ring.
    const bool oscillates = settings.order >= 1 && settings.sharp;
    return kiv::noiseRingFrames(filter, sampleRate, radius, oscillates);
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
