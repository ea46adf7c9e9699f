#pragma once
// Bit crusher: amplitude quantisation to a (fractional) number of bits, then
// sample-and-hold decimation at a rate set in Hz. No filter, no noise.

#include <cstdint>

#include "effects/crusher/Quantiser.h"
#include "effects/crusher/ResoParameter.h"
#include "effects/crusher/SampleHold.h"
#include "kiv/AudioBus.h"
#include "kiv/ChangedIds.h"
#include "kiv/PluginBase.h"
#include "kiv/dsp/Stereo.h"

namespace Crusher {

class Plugin : public kiv::PluginBase {
public:
    enum Id : std::uint32_t { Resolution = 0, Decimate = 1 };

    explicit Plugin(kiv::IHost& host);

    // Main thread: the hold period follows the rate.
    void setSampleRate(std::int32_t rate);
    // Starts a new hold period with a zero previous frame.
    void reset();
    // Audio thread, between blocks, for every change a host sends: notes the id.
    void parameterChanged(std::uint32_t id) { changed.note(id); }
    // Audio thread, once a block after its changes: the quantiser and the hold
    // period follow the parameters noted.
    void updateDerived();
    // Any thread: a value held at the last input plays until the next hold
    // instant, at most half a period (in half samples) later. Worked out from
    // the settings, not from what the audio thread derived from them.
    std::uint32_t tailFrames() const;

    template <class Sample>
    void process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
    {
        SampleHold hold = sampleHold; // kept in registers for the block
        const Quantiser q = quantiser;
        if (q.on)
            kiv::processStereo(inputs[0], outputs[0], frames, [&](Pair x) { return hold.process(q.quantise(x)); });
        else
            kiv::processStereo(inputs[0], outputs[0], frames, [&](Pair x) { return hold.process(x); });
        sampleHold = hold;
    }

    //                          id          name          unit    min     max       default   decimals
    ResoParameter resolution{    Resolution, "Resolution", "bits", 1.0f,   17.0f,    17.0f,    1};
    kiv::ParameterLog decimate{  Decimate,   "Decimate",   "Hz",   100.0f, 40000.0f, 40000.0f, 1};

    // Derived members start from the parameters' defaults, so a block that
    // runs before the first hand-over is already right.
    Quantiser quantiser;
    SampleHold sampleHold;
    double sampleRate = 44100.0;

private:
    // What one noted id changes.
    void applyChange(std::uint32_t id);
    kiv::ChangedIds changed;
    kiv::AppliedValue appliedDecimate;
    void updateHoldPeriod();
};

} // namespace Crusher
