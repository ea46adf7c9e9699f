#include "effects/modfilter/Plugin.h"

#include <algorithm>
#include <cmath>

#include "effects/modfilter/Ring.h"
#include "effects/modfilter/SweptRing.h"
#include "kiv/Tail.h"
#include "kiv/dsp/FastMath.h"

namespace ModFilter {

namespace {

constexpr double piF = 3.1415927410125732; // pi as a float, used in double

// Below 1000 Hz the comb line and the cutoff floor lose their meaning; above
// 768 kHz the comb lines would grow without bound.
constexpr std::int32_t minRate = 1000;
constexpr std::int32_t maxRate = 768000;

} // namespace

Plugin::Plugin(kiv::IHost& host) : kiv::PluginBase(host)
{
    params = {&filterType1, &filterType2, &filterRouting, &filterBalance, &filterCutoff, &filterOffset,
              &filterQ,     &filterMod,   &ampMod,        &lfoRate,       &lfoPhase,     &lfoSync,
              &lfoWave,     &lfoStereo,   &panLaw,        &mix,           &output};
}

// Targets in log2 of the cutoff coefficient: log2(fc) + log2(pi/internalRate),
// unit 1 the offset below the cutoff, unit 2 the offset above it.
void Plugin::updateCutoffTargets()
{
    const float hz = std::exp2(filterCutoff.modulated());
    const double l = static_cast<double>(kiv::fastLog2(hz)) + cutoffScale;
    const double o = static_cast<double>(filterOffset.modulated() * 0.083333336f);
    unit1.cutoffTarget = {l - o, l - o};
    unit2.cutoffTarget = {l + o, l + o};
}

// A division locks the LFO to the beat (the next block with a tempo sets its
// increment); "Off" runs it at "LFO Rate".
void Plugin::updateLfoRate()
{
    const long division = lfoSync.index();
    if (division != 0) {
        lfo.followBeat(divisionCyclesPerBeat(division));
    } else {
        const float hz = std::exp2(lfoRate.modulated());
        lfo.runFree(static_cast<double>(hz) / sampleRate);
    }
}

// The mix scales the wet sum (split between the units by the balance); the
// dry path makes up the rest of the output gain.
void Plugin::updateGains()
{
    const double b = filterBalance.fraction();
    const double mx = mix.fraction();
    const double og = static_cast<double>(kiv::dbToGain(output.modulated()));
    const double h = mx * og;
    unit1.wetGain = (1.0 - b) * h;
    unit2.wetGain = b * h;
    dryGain = {og - h, og - h};
}

void Plugin::updateDerived()
{
    changed.take().forEach([this](std::uint32_t id) { applyChange(id); });
}

void Plugin::applyChange(std::uint32_t id)
{
    switch (id) {
    case FilterType1:
    case FilterType2: {
        MultiFilter& unit = id == FilterType1 ? unit1 : unit2;
        unit.type = static_cast<std::int32_t>((id == FilterType1 ? filterType1 : filterType2).index());
        // The allpass feedback takes its sign from the type.
        if (unit.type == AP4Plus || unit.type == AP4Minus)
            unit.setResonance(filterQ.fraction());
        break;
    }
    case FilterRouting:
        routing = static_cast<std::int32_t>(filterRouting.index());
        break;
    case FilterBalance:
    case Mix:
    case Output:
        updateGains();
        break;
    case FilterCutoff:
    case FilterOffset:
        updateCutoffTargets();
        break;
    case FilterQ:
        unit1.setResonance(filterQ.fraction());
        unit2.setResonance(filterQ.fraction());
        break;
    case FilterMod: {
        const double depth = filterMod.modulated();
        filterModDepth = {depth, depth};
        break;
    }
    case AmpMod:
        amp.setDepth(ampMod.fraction());
        break;
    case LfoRate:
    case LfoSync:
        updateLfoRate();
        break;
    case LfoPhase:
        lfo.phaseOffset = lfoPhase.fraction();
        break;
    case LfoWave:
        lfo.wave = static_cast<std::int32_t>(lfoWave.index());
        break;
    case LfoStereo:
        lfo.stereo = lfoStereo.on();
        break;
    case PanLaw:
        amp.setPanLaw(panLaw.modulated());
        break;
    default:
        break;
    }
}

std::uint32_t Plugin::tailFrames() const
{
    // The cutoff coefficients as updateCutoffTargets and process form them;
    // the LFO lowers them by up to its full depth (its value reaches 1).
    const float hz = std::exp2(filterCutoff.modulated());
    const double l = static_cast<double>(kiv::fastLog2(hz)) + cutoffScale;
    const double o = static_cast<double>(filterOffset.modulated() * 0.083333336f);
    const auto type = [](const kiv::ParameterEnum& p) {
        return static_cast<std::int32_t>(std::clamp(p.index(), 0L, static_cast<long>(p.count) - 1));
    };
    Sweep sweep;
    sweep.q = filterQ.fraction();
    sweep.steps = oversample ? 2 : 1;
    sweep.depth = std::max(0.0, static_cast<double>(filterMod.modulated()));
    sweep.minCoefficient = minCutoff;
    sweep.wave = type(lfoWave);
    sweep.stereo = lfoStereo.on();
    // A free LFO's rate; one locked to the beat follows a tempo that only
    // the audio thread knows, and is taken as not running.
    if (lfoSync.index() == 0)
        sweep.cyclesPerFrame = static_cast<double>(std::exp2(lfoRate.modulated())) / sampleRate;
    // ringDecay allows for states 24 dB above full scale through output gains
    // of up to about 30 dB; these settings' gains: the output, the ladders'
    // make-up and the amplitude stage (at most 1, or 1 / the pan law's gain
    // where a stereo LFO pans).
    const double makeup = 1.0 + 2.2 * sweep.q;
    const double pan = sweep.stereo ? 1.0 / static_cast<double>(kiv::dbToGain(panLaw.modulated())) : 1.0;
    const double gain = static_cast<double>(kiv::dbToGain(output.modulated())) * makeup * pan;
    constexpr double statesAbove = 15.848931924611133; // 24 dB
    constexpr double floorLevel = 3.1622776601683795e-5;  // -90 dBFS
    sweep.fall = std::log(statesAbove * gain / floorLevel) / -std::log(ringDecay);
    sweep.type = type(filterType1);
    sweep.top = l - o;
    const std::uint32_t ring1 = sweptRingFrames(sweep);
    sweep.type = type(filterType2);
    sweep.top = l + o;
    const std::uint32_t ring2 = sweptRingFrames(sweep);
    if (filterRouting.index() == 1 || filterRouting.index() == 2)
        return std::max(ring1, ring2);
    if (ring1 == kiv::infiniteTail || ring2 == kiv::infiniteTail)
        return kiv::infiniteTail;
    return ring1 + ring2 < kiv::longestFiniteTail ? ring1 + ring2 : kiv::infiniteTail;
}

void Plugin::setSampleRate(std::int32_t rate)
{
    const std::int32_t r = std::clamp(rate, minRate, maxRate);
    sampleRate = r;
    oversample = r < 88000;
    const std::int32_t internal = oversample ? 2 * r : r;
    internalRate = internal;
    // With g = pi·fc/internalRate this floors the cutoff near 10 Hz and keeps
    // the comb delay at most 0.1·internalRate - 3 frames.
    minCutoff = piF / (internalRate * 0.1 - 2.0);
    cutoffScale = static_cast<double>(kiv::fastLog2(static_cast<float>(piF / internalRate)));
    updateCutoffTargets();
    updateLfoRate();
    lfo.setSampleRate(sampleRate);
    const std::uint32_t frames = kiv::nextPow2(static_cast<std::uint32_t>(internal) / 10u);
    unit1.setCombFrames(frames);
    unit2.setCombFrames(frames);
    unit1.clear();
    unit2.clear();
}

void Plugin::reset()
{
    unit1.clear();
    unit2.clear();
    lfo.requestReseed();
}

} // namespace ModFilter
