// Block processing of the multimode filter effect: per host frame the LFO
// value v lowers both units' cutoff by filterModDepth·v octaves and the level
// by the amplitude stage; the units run once, or twice (averaged) when
// oversampling. Cutoffs move linearly in log2 over the block, so the
// per-frame exponential is the cheap fastExp2.

#include "effects/modfilter/Plugin.h"

#include "kiv/dsp/FastMath.h"
#include "kiv/dsp/FlushToZero.h"

namespace ModFilter {

namespace {

// g = 2^z, floored at `floor` (a NaN z gives the floor too). fastExp2 builds
// 2^floor(z) in the exponent bits and wraps outside its range; the controls
// keep z below about 24, so the upper bound only catches a runaway LFO phase
// (a synchronised division faster than one cycle per frame).
inline double cutoffCoefficient(double z, double floor)
{
    if (!(z > -255.0))
        return floor;
    const double g = kiv::fastExp2(z < 64.0 ? z : 64.0);
    return g > floor ? g : floor;
}

template <class Sample>
bool usable(const kiv::AudioBus<Sample>* bus)
{
    return bus != nullptr && bus->channels != nullptr && bus->channelCount >= 2 && bus->channels[0] != nullptr &&
        bus->channels[1] != nullptr;
}

} // namespace

Pair Plugin::runUnits(Pair x, Pair g1, Pair g2, double w1, double w2)
{
    const Pair y1 = unit1.processSample(x, g1);
    Pair acc;
    switch (routing) {
    case 1: { // parallel
        const Pair y2 = unit2.processSample(x, g2);
        for (int j = 0; j < 2; ++j)
            acc[j] = w1 * y1[j] + w2 * y2[j];
        break;
    }
    case 2: { // difference
        const Pair y2 = unit2.processSample(x, g2);
        for (int j = 0; j < 2; ++j)
            acc[j] = w1 * y1[j] - w2 * y2[j];
        break;
    }
    default: { // serial
        const Pair y2 = unit2.processSample(y1, g2);
        for (int j = 0; j < 2; ++j)
            acc[j] = w1 * y1[j] + w2 * y2[j];
        break;
    }
    }
    return acc;
}

template <class Sample>
void Plugin::process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
{
    syncTransport(host->getTransport());
    kiv::ScopedFlushToZero flushToZero;
    lfo.beginBlock();

    if (frames == 0) {
        unit1.cutoffStep = {};
        unit2.cutoffStep = {};
        return;
    }
    if (!usable(inputs) || !usable(outputs)) {
        // Adapters always pass stereo buses; anything less gets silence.
        if (outputs != nullptr && outputs->channels != nullptr)
            for (std::size_t c = 0; c < outputs->channelCount; ++c)
                if (Sample* out = outputs->channels[c])
                    for (std::uint32_t i = 0; i < frames; ++i)
                        out[i] = Sample(0);
        return;
    }

    const double perFrame = 1.0 / static_cast<double>(frames);
    for (MultiFilter* unit : {&unit1, &unit2})
        for (int j = 0; j < 2; ++j)
            unit->cutoffStep[j] = (unit->cutoffTarget[j] - unit->cutoffCurrent[j]) * perFrame;
    const double w1 = unit1.wetGain;
    const double w2 = unit2.wetGain;

    const Sample* inL = inputs->channels[0];
    const Sample* inR = inputs->channels[1];
    Sample* outL = outputs->channels[0];
    Sample* outR = outputs->channels[1];

    for (std::uint32_t i = 0; i < frames; ++i) {
        const Pair v = lfo.next();
        const Pair x = {static_cast<double>(inL[i]), static_cast<double>(inR[i])};

        Pair g1;
        Pair g2;
        for (int j = 0; j < 2; ++j) {
            unit1.cutoffCurrent[j] = unit1.cutoffCurrent[j] + unit1.cutoffStep[j];
            g1[j] = cutoffCoefficient(unit1.cutoffCurrent[j] - filterModDepth[j] * v[j], minCutoff);
        }
        for (int j = 0; j < 2; ++j) {
            unit2.cutoffCurrent[j] = unit2.cutoffCurrent[j] + unit2.cutoffStep[j];
            g2[j] = cutoffCoefficient(unit2.cutoffCurrent[j] - filterModDepth[j] * v[j], minCutoff);
        }

        Pair acc = runUnits(x, g1, g2, w1, w2);
        if (oversample) {
            // The units run a second step on the same input; the average is
            // the decimated output.
            const Pair acc2 = runUnits(x, g1, g2, w1, w2);
            for (int j = 0; j < 2; ++j)
                acc[j] = (acc2[j] + acc[j]) * 0.5;
        }

        const Pair gain = amp.gain(v);
        outL[i] = static_cast<Sample>((x[0] * dryGain[0] + acc[0]) * gain[0]);
        outR[i] = static_cast<Sample>((x[1] * dryGain[1] + acc[1]) * gain[1]);
    }
}

template void Plugin::process<float>(const kiv::AudioBus<float>*, kiv::AudioBus<float>*, std::uint32_t);
template void Plugin::process<double>(const kiv::AudioBus<double>*, kiv::AudioBus<double>*, std::uint32_t);

} // namespace ModFilter
