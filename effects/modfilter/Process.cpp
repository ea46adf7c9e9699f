// Block processing of the multimode filter effect: per host frame the LFO
// value v lowers both units' cutoff by filterModDepth·v octaves and the level
// by the amplitude stage; the units run once, or twice (averaged) when
// oversampling. Cutoffs move linearly in log2 over the block, so the
// per-frame exponential is the cheap fastExp2.
//
// The block runs in chunks of up to chunkFrames frames, stage by stage: the
// input, the LFO values, the cutoff coefficients, the two units, the output.
// The units' types and the routing are looked up once per block: a loop
// specialised for the pair of kernels (Kernels.h) keeps both units' states in
// registers and computes each unit's per-frame terms once for both
// oversampled steps. With both units off no filter work runs at all, and
// while the level is not modulated the amplitude stage's gain is one value
// for the block. Every stage keeps the per-frame order of operations, so the
// output is the same, bit for bit, whatever the block and chunk sizes.

#include "effects/modfilter/Plugin.h"

#include <algorithm>
#include <array>
#include <limits>

#include "effects/modfilter/Kernels.h"
#include "kiv/dsp/FlushToZero.h"

namespace ModFilter {

namespace {

using namespace kernels;

constexpr std::uint32_t chunkFrames = 64;

// g = 2^z, floored at `floor` (a NaN z gives the floor too). fastExp2 builds
// 2^floor(z) in the exponent bits and wraps outside its range; the controls
// keep z below about 24, so the upper bound only catches a runaway LFO phase
// (a synchronised division faster than one cycle per frame).
inline Vec cutoffCoefficient(Vec z, Vec floor)
{
    const Mask inRange = z > -255.0;
    const Vec g = fastExp2(select(z < 64.0, z, splat(64.0)));
    return select(inRange, select(g > floor, g, floor), floor);
}

// How the units' outputs combine: unit 2 filters unit 1's output (serial) or
// the input; its weighted output is added, or subtracted (difference: the
// sign bit flipped, which is what a subtraction does).
struct Routing {
    bool serial;
    Mask negate;
    double w1;
    double w2;
    bool oversample;
};

template <class K1, class K2>
inline Vec wetSum(K1& k1, K2& k2, Vec x, const typename K1::Coef& c1, const typename K2::Coef& c2,
                  const Routing& r)
{
    const Vec y1 = k1.step(x, c1);
    const Vec y2 = k2.step(r.serial ? y1 : x, c2);
    return r.w1 * y1 + reinterpret_cast<Vec>(reinterpret_cast<Mask>(r.w2 * y2) ^ r.negate);
}

// One host frame of both units: a second step on the same input in the
// oversampled mode, the two sums averaged.
template <class K1, class K2>
inline Vec frameSum(K1& k1, K2& k2, Vec x, const typename K1::Coef& c1, const typename K2::Coef& c2,
                    const Routing& r)
{
    const Vec acc = wetSum(k1, k2, x, c1, c2, r);
    if (!r.oversample)
        return acc;
    const Vec acc2 = wetSum(k1, k2, x, c1, c2, r);
    return (acc2 + acc) * 0.5;
}

struct Chunk {
    const Vec* x;
    const Vec* g1;
    const Vec* g2;
    Vec* acc;
    std::uint32_t frames;
};

template <class K1, class K2>
void runUnits(MultiFilter& unit1, MultiFilter& unit2, const Chunk& c, const Routing& r)
{
    K1 k1(unit1);
    K2 k2(unit2);
    for (std::uint32_t i = 0; i < c.frames; ++i)
        c.acc[i] = frameSum(k1, k2, c.x[i], k1.coef(c.g1[i]), k2.coef(c.g2[i]), r);
    k1.store(unit1);
    k2.store(unit2);
}

using UnitsLoop = void (*)(MultiFilter&, MultiFilter&, const Chunk&, const Routing&);
constexpr std::size_t familyCount = static_cast<std::size_t>(Family::Count);

// Row of unitsLoops for unit 1's family K1, in the order of Family.
template <class K1>
constexpr std::array<UnitsLoop, familyCount> loopsWith()
{
    return {&runUnits<K1, Bypass>,       &runUnits<K1, TwoPole>,  &runUnits<K1, Lowpass4>, &runUnits<K1, Highpass4>,
            &runUnits<K1, Bandpass4>, &runUnits<K1, Allpass4>, &runUnits<K1, Comb>};
}

constexpr std::array<std::array<UnitsLoop, familyCount>, familyCount> unitsLoops = {
    loopsWith<Bypass>(),       loopsWith<TwoPole>(),  loopsWith<Lowpass4>(), loopsWith<Highpass4>(),
    loopsWith<Bandpass4>(), loopsWith<Allpass4>(), loopsWith<Comb>(),
};

// Both lanes of every value finite.
inline bool allFinite(const Vec* v, std::uint32_t frames)
{
    Mask finite = ~Mask{};
    for (std::uint32_t i = 0; i < frames; ++i)
        finite &= absolute(v[i]) <= std::numeric_limits<double>::max();
    return bothLanes(finite);
}

// `frames` steps of current + step. Adding a zero step more than once changes
// nothing (x + 0 is idempotent, signed zeros included), so then one add stands
// for all of them.
inline Vec advance(Vec current, Vec step, std::uint32_t frames)
{
    if (bothLanes(step == 0.0))
        return current + step;
    for (std::uint32_t i = 0; i < frames; ++i)
        current = current + step;
    return current;
}

template <class Sample>
bool usable(const kiv::AudioBus<Sample>* bus)
{
    return bus != nullptr && bus->channels != nullptr && bus->channelCount >= 2 && bus->channels[0] != nullptr &&
        bus->channels[1] != nullptr;
}

} // namespace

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
    Vec current1 = toVec(unit1.cutoffCurrent);
    Vec current2 = toVec(unit2.cutoffCurrent);
    const Vec step1 = (toVec(unit1.cutoffTarget) - current1) * perFrame;
    const Vec step2 = (toVec(unit2.cutoffTarget) - current2) * perFrame;
    unit1.cutoffStep = toPair(step1);
    unit2.cutoffStep = toPair(step2);

    const Family family1 = familyOf(unit1.type);
    const Family family2 = familyOf(unit2.type);
    const bool filtering = family1 != Family::Bypass || family2 != Family::Bypass;
    const UnitsLoop runBoth = unitsLoops[static_cast<std::size_t>(family1)][static_cast<std::size_t>(family2)];
    const Mask signBits = reinterpret_cast<Mask>(splat(-0.0));
    const Routing r{routing != 1 && routing != 2, routing == 2 ? signBits : Mask{}, unit1.wetGain, unit2.wetGain,
                    oversample};

    const Vec modDepth = toVec(filterModDepth);
    const Vec floor = splat(minCutoff);
    const Vec dry = toVec(dryGain);
    const Vec ampDepth = toVec(amp.depth);
    const Vec c2 = toVec(amp.c2);
    const Vec c1 = toVec(amp.c1);
    const Vec c0 = toVec(amp.c0);
    // Without level modulation each level is 1 - v·0 = 1 for any finite v.
    const bool steadyLevel = amp.depth[0] == 0.0 && amp.depth[1] == 0.0;
    const Vec steadyGain = AmpStage::gain(splat(0.0), ampDepth, c2, c1, c0);

    const Sample* inL = inputs->channels[0];
    const Sample* inR = inputs->channels[1];
    Sample* outL = outputs->channels[0];
    Sample* outR = outputs->channels[1];

    Vec x[chunkFrames];
    Vec v[chunkFrames];
    Vec g1[chunkFrames];
    Vec g2[chunkFrames];
    Vec acc[chunkFrames];
    for (std::uint32_t start = 0; start < frames; start += chunkFrames) {
        const std::uint32_t n = std::min(chunkFrames, frames - start);
        // Both inputs of the chunk are read before any output is written: the
        // buses may share memory.
        for (std::uint32_t i = 0; i < n; ++i)
            x[i] = Vec{static_cast<double>(inL[start + i]), static_cast<double>(inR[start + i])};
        lfo.fill(v, n);

        if (filtering) {
            for (std::uint32_t i = 0; i < n; ++i) {
                current1 = current1 + step1;
                g1[i] = cutoffCoefficient(current1 - modDepth * v[i], floor);
                current2 = current2 + step2;
                g2[i] = cutoffCoefficient(current2 - modDepth * v[i], floor);
            }
            runBoth(unit1, unit2, Chunk{x, g1, g2, acc, n}, r);
        } else {
            current1 = advance(current1, step1, n);
            current2 = advance(current2, step2, n);
            Bypass off1(unit1);
            Bypass off2(unit2);
            for (std::uint32_t i = 0; i < n; ++i)
                acc[i] = frameSum(off1, off2, x[i], {}, {}, r);
        }

        auto write = [&](std::uint32_t i, Vec gain) {
            const Vec y = (x[i] * dry + acc[i]) * gain;
            outL[start + i] = static_cast<Sample>(y[0]);
            outR[start + i] = static_cast<Sample>(y[1]);
        };
        if (steadyLevel && allFinite(v, n)) {
            for (std::uint32_t i = 0; i < n; ++i)
                write(i, steadyGain);
        } else {
            for (std::uint32_t i = 0; i < n; ++i)
                write(i, AmpStage::gain(v[i], ampDepth, c2, c1, c0));
        }
    }
    unit1.cutoffCurrent = toPair(current1);
    unit2.cutoffCurrent = toPair(current2);
}

template void Plugin::process<float>(const kiv::AudioBus<float>*, kiv::AudioBus<float>*, std::uint32_t);
template void Plugin::process<double>(const kiv::AudioBus<double>*, kiv::AudioBus<double>*, std::uint32_t);

} // namespace ModFilter
