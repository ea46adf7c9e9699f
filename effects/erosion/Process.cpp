// Block processing: one of four fixed per-frame sequences ("Normal" or
// "Ring Mod", sine or noise), chosen once per block, each working on copies of
// the state so that it stays in registers for the block.
#include <algorithm>

#include <emmintrin.h>

#include "effects/erosion/Plugin.h"
#include "kiv/dsp/FlushToZero.h"
#include "kiv/dsp/Stereo.h"

namespace Erosion {

namespace {

// max(v, -2) + 2 per lane: the noise as a delay factor of 0 or more.
// Without a branch: the noise is too random for a prediction.
inline Pair noiseToDelayFactor(Pair v)
{
    const __m128d floor = _mm_max_pd(_mm_load_pd(&v.left), _mm_set1_pd(-2.0)); // v > -2 ? v : -2
    Pair h;
    _mm_store_pd(&h.left, _mm_add_pd(floor, _mm_set1_pd(2.0)));
    return h;
}

} // namespace

template <class Sample>
void Plugin::process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
{
    const kiv::ScopedFlushToZero flushToZero;
    phasor.renormalize(1.0); // once a block, whatever the mode and source
    const kiv::AudioBus<Sample>& in = inputs[0];
    kiv::AudioBus<Sample>& out = outputs[0];

    kiv::RotatingPhasor sine = phasor;
    Noise random = noise;
    BandpassSvf filter = svfState;
    const BandpassSvf::Coefficients c = BandpassSvf::coefficients(static_cast<double>(svfG), damping);
    const double norm = bandpassNorm;
    // The sine: m = x before the step, the same for both channels.
    auto sineStep = [&sine] {
        const double m = sine.x;
        sine.advance();
        return Pair::both(m);
    };
    // Band-passed noise fed at level g, scaled to the filter's norm.
    auto noiseStep = [&random, &filter, &c, norm](double g) { return filter.process(random.next() * g, c) * norm; };

    if (modeIndex == Normal) {
        DelayLine l = line;
        const Pair halfDepth = Pair::both(static_cast<double>(depthAmount) * 0.5);
        if (sourceIndex == Sine) {
            kiv::processStereo(in, out, frames,
                               [&](Pair x) { return l.process(x, (sineStep() + Pair::both(1.0)) * halfDepth); });
        } else {
            const double g = noiseGain;
            kiv::processStereo(in, out, frames,
                               [&](Pair x) { return l.process(x, noiseToDelayFactor(noiseStep(g)) * halfDepth); });
        }
        line = l;
        // A non-finite input left the integrator, and with it the stored
        // frames, non-finite for good: start the line afresh. Finite input
        // never gets here, so its output is untouched.
        if (!line.finite()) {
            std::fill(delayLine.begin(), delayLine.end(), 0.0);
            line.integrator = {};
            line.prevRead = {};
        }
    } else {
        const Pair wet = Pair::both(static_cast<double>(depthAmount));
        auto ring = [wet](Pair m, Pair x) { return (m * x - x) * wet + x; };
        if (sourceIndex == Sine) {
            kiv::processStereo(in, out, frames, [&](Pair x) { return ring(sineStep(), x); });
        } else {
            const double g = 2.0 * noiseGain;
            kiv::processStereo(in, out, frames, [&](Pair x) { return ring(noiseStep(g), x); });
        }
    }
    phasor = sine;
    noise = random;
    svfState = filter;
}

template void Plugin::process<float>(const kiv::AudioBus<float>*, kiv::AudioBus<float>*, std::uint32_t);
template void Plugin::process<double>(const kiv::AudioBus<double>*, kiv::AudioBus<double>*, std::uint32_t);

} // namespace Erosion
