#pragma once
// twTwinsweep: two multimode filter units in serial, parallel or difference
// routing, an LFO that lowers their cutoff and the level, an amplitude stage
// whose pan law turns a stereo LFO into auto-panning, a dry/wet mix and an
// output gain. No latency, no events; reads the host transport once a block.

#include <cstdint>

#include "effects/modfilter/AmpStage.h"
#include "effects/modfilter/Lanes.h"
#include "effects/modfilter/Lfo.h"
#include "effects/modfilter/MultiFilter.h"
#include "effects/modfilter/Names.h"
#include "kiv/AudioBus.h"
#include "kiv/ChangedIds.h"
#include "kiv/EffectTraits.h"
#include "kiv/PluginBase.h"

namespace ModFilter {

// The degree sign as UTF-8: both standards pass units to hosts as UTF-8 text.
inline constexpr const char* degreeSign = "\xC2\xB0";

class Plugin : public kiv::PluginBase {
public:
    enum Id : std::uint32_t {
        FilterType1 = 0,
        FilterType2 = 1,
        FilterRouting = 2,
        FilterBalance = 3,
        FilterCutoff = 4,
        FilterOffset = 5,
        FilterQ = 6,
        FilterMod = 7,
        AmpMod = 8,
        LfoRate = 9,
        LfoPhase = 10,
        LfoSync = 11,
        LfoWave = 12,
        LfoStereo = 13,
        PanLaw = 14,
        Mix = 15,
        Output = 16,
    };

    explicit Plugin(kiv::IHost& host);

    // Main thread. Rates outside 1000..768000 Hz are clamped; below 88000 Hz
    // the filter units run at twice the rate.
    void setSampleRate(std::int32_t rate);
    // Clears the filter units; the next block re-seeds a free-running LFO
    // from the host's sample position.
    void reset();
    // Audio thread, between blocks, for every change a host sends: notes the
    // id. Ids above 16 are ignored.
    void parameterChanged(std::uint32_t id) { changed.note(id); }
    // Audio thread, once a block after its changes: what derives from the
    // parameters noted; never throws.
    void updateDerived();
    // Audio thread. Reads channels 0 and 1 of input and output bus 0, which
    // may share memory.
    template <class Sample>
    void process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames);
    // Any thread: how long the filter units ring once the input stops, each
    // as its LFO sweeps it from the worst point of the cycle (SweptRing.h,
    // Ring.h); in serial routing the
    // second unit rings on after the first. The dry path and the amplitude
    // stage add nothing. Worked out from the settings and the rate, not from
    // what the audio thread derived from them.
    std::uint32_t tailFrames() const;
    // Block start: the LFO follows the host's tempo and position.
    void syncTransport(const kiv::Transport& transport) { lfo.sync(transport); }

    //                                  id             name              unit        min      max       initial   decimals
    kiv::ParameterEnum filterType1{     FilterType1,   "Filter Type 1",  filterTypeNames,                       0};
    kiv::ParameterEnum filterType2{     FilterType2,   "Filter Type 2",  filterTypeNames,                       0};
    kiv::ParameterEnum filterRouting{   FilterRouting, "Filter Routing", routingNames,                          0};
    kiv::ParameterPercent filterBalance{FilterBalance, "Filter Balance",                                        100.0f};
    kiv::ParameterLog filterCutoff{     FilterCutoff,  "Filter Cutoff",  "Hz",       10.0f,   22000.0f, 22000.0f, 1};
    kiv::ParameterLinear filterOffset{  FilterOffset,  "Filter Offset",  "st",       -36.0f,  36.0f,    0.0f,     1};
    kiv::ParameterLinear filterQ{       FilterQ,       "Filter Q",       "%",        0.0f,    100.0f,   0.0f,     1};
    kiv::ParameterLinear filterMod{     FilterMod,     "Filter Mod",     "oct",      0.0f,    8.0f,     0.0f,     2};
    kiv::ParameterLinear ampMod{        AmpMod,        "Amp Mod",        "%",        0.0f,    100.0f,   0.0f,     1};
    kiv::ParameterLog lfoRate{          LfoRate,       "LFO Rate",       "Hz",       0.02f,   20.0f,    1.0f,     2};
    kiv::ParameterLinear lfoPhase{      LfoPhase,      "LFO Phase",      degreeSign, 0.0f,    360.0f,   0.0f,     1};
    kiv::ParameterEnum lfoSync{         LfoSync,       "LFO Sync",       syncNames,                             0};
    kiv::ParameterEnum lfoWave{         LfoWave,       "LFO Wave",       waveNames,                             0};
    kiv::ParameterSwitch lfoStereo{     LfoStereo,     "LFO Stereo",                                            0.0f};
    kiv::ParameterLinear panLaw{        PanLaw,        "Pan Law",        "dB",       -9.0f,   -3.0f,    -6.0f,    1};
    kiv::ParameterPercent mix{          Mix,           "Mix",                                                   100.0f};
    kiv::ParameterLinear output{        Output,        "Output",         "dB",       -12.0f,  12.0f,    0.0f,     1};

    MultiFilter unit1;
    MultiFilter unit2;
    std::int32_t routing = 0; // 0 serial, 1 parallel, 2 difference
    double minCutoff = 0.0;   // lowest cutoff coefficient, about 10 Hz
    Lfo lfo;
    AmpStage amp;
    Pair filterModDepth = {}; // octaves
    Pair dryGain = {};
    double sampleRate = 44100.0;
    double internalRate = 44100.0; // the filter units' rate
    bool oversample = false;
    double cutoffScale = 0.0; // log2(pi/internalRate)

private:
    // What one noted id changes.
    void applyChange(std::uint32_t id);
    kiv::ChangedIds changed;
    void updateCutoffTargets();
    void updateLfoRate();
    void updateGains();
};

extern template void Plugin::process<float>(const kiv::AudioBus<float>*, kiv::AudioBus<float>*, std::uint32_t);
extern template void Plugin::process<double>(const kiv::AudioBus<double>*, kiv::AudioBus<double>*, std::uint32_t);

static_assert(kiv::Effect<Plugin>, "ModFilter::Plugin must meet the effect contract");
static_assert(kiv::OffersTail<Plugin>, "ModFilter::Plugin must report its tail");

} // namespace ModFilter
