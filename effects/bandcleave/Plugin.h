#pragma once
// twBandcleave: a Linkwitz-Riley crossover from one stereo input to three
// stereo outputs (low, mid, high). "Split Freq 2" at the top of its range
// selects two bands: the upper band goes to the mid output and the high output
// carries zeros. No latency; the filters ring on after the input stops.

#include <array>
#include <cstdint>

#include "effects/bandcleave/Crossover.h"
#include "kiv/AudioBus.h"
#include "kiv/ChangedIds.h"
#include "kiv/PluginBase.h"
#include "kiv/dsp/FlushToZero.h"

namespace Bandcleave {

inline const char* const orderNames[] = {"2", "4"};

class Plugin : public kiv::PluginBase {
public:
    enum Id : std::uint32_t { SplitFreq1 = 0, SplitFreq2 = 1, FilterOrder = 2 };

    static constexpr std::array<const char*, 1> inputBusNames{"Main In"};
    static constexpr std::array<const char*, 3> outputBusNames{"Low Out", "Mid Out", "High Out"};

    explicit Plugin(kiv::IHost& host);

    // Main thread. A rate of 0 or below is ignored.
    void setSampleRate(std::int32_t rate);
    void reset();
    // Audio thread, between blocks, for every change a host sends: notes
    // what moved.
    void parameterChanged(std::uint32_t id) { changed.note(id); }
    // Audio thread, once a block after its changes: the splits that moved
    // take their new cutoffs (gliding where they hold signal, see Crossover).
    void updateDerived();

    // Audio thread. Reads channels 0 and 1 of input bus 0 and writes channels
    // 0 and 1 of output buses 0, 1 and 2 for every frame; buses without two
    // channels leave everything untouched.
    template <class Sample>
    void process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
    {
        if (!inputs || !outputs || !hasStereo(inputs[0]))
            return;
        for (std::size_t bus = 0; bus < outputBusNames.size(); ++bus)
            if (!hasStereo(outputs[bus]))
                return;
        Sample* const out[3][2] = {{outputs[0].channels[0], outputs[0].channels[1]},
                                   {outputs[1].channels[0], outputs[1].channels[1]},
                                   {outputs[2].channels[0], outputs[2].channels[1]}};
        const kiv::ScopedFlushToZero flushToZero;
        crossover.process(inputs[0].channels[0], inputs[0].channels[1], out, frames);
    }

    const Crossover& dsp() const { return crossover; }

    // Any thread: frames until what a second of full-scale noise leaves in
    // the splits' filters of the current settings is below -90 dBFS
    // (kiv/dsp/NoiseRing.h), worked out when asked.
    std::uint32_t tailFrames() const;

    //                           id           name            unit  min     max       initial  decimals
    kiv::ParameterEnum filterOrder{FilterOrder, "Filter Order",       orderNames,               0};
    kiv::ParameterLog splitFreq1{  SplitFreq1,  "Split Freq 1", "Hz", 20.0f, 22000.0f, 300.0f,   1};
    kiv::ParameterLog splitFreq2{  SplitFreq2,  "Split Freq 2", "Hz", 20.0f, 22000.0f, 22000.0f, 1};

private:
    template <class Sample>
    static bool hasStereo(const kiv::AudioBus<Sample>& bus)
    {
        return bus.channels && bus.channelCount >= 2 && bus.channels[0] && bus.channels[1];
    }

    void updateSplit1();
    void updateSplit2();

    Crossover crossover;
    double samplePeriod = 1.0 / 44100.0;
    std::uint32_t sampleRate = 44100;
    kiv::ChangedIds changed;
};

} // namespace Bandcleave
