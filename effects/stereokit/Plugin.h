#pragma once
// Stereo utility: a delay of -100 to +100 ms per channel, then channel swap,
// polarity, width, pan and gain as one 2x2 matrix ramped over each block.
// Negative delays delay the other channel instead and are reported as latency.

#include <cstdint>

#include "effects/stereokit/DelayLine.h"
#include "effects/stereokit/GainMatrix.h"
#include "kiv/AudioBus.h"
#include "kiv/ChangedIds.h"
#include "kiv/PluginBase.h"
#include "kiv/dsp/FlushToZero.h"
#include "kiv/dsp/Stereo.h"

namespace Stereokit {

class Plugin : public kiv::PluginBase {
public:
    enum Id : std::uint32_t {
        DelayL = 0,
        DelayR = 1,
        DelayLink = 2,
        InvertL = 3,
        InvertR = 4,
        Flip = 5,
        Width = 6,
        Pan = 7,
        Gain = 8,
    };

    explicit Plugin(kiv::IHost& host);

    // Main thread. Rebuilds the line for the new rate and works the delays and
    // the latency out again from their millisecond settings.
    void setSampleRate(std::int32_t rate);
    // Clears the delay line: nothing from before a reset is played after it.
    void reset();
    // Audio thread, between blocks, for every change a host sends: notes the id.
    void parameterChanged(std::uint32_t id) { changed.note(id); }
    // Audio thread, once a block after its changes: delays move at once, the
    // matrix ramps.
    void updateDerived();

    template <class Sample>
    void process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
    {
        const kiv::ScopedFlushToZero ftz; // the ramp steps are worked out flushed, as the frames are
        gains.beginBlock(frames);
        kiv::processStereo(inputs[0], outputs[0], frames, [this](Pair x) { return gains.process(delayLine.process(x)); });
    }

    // Any thread: the longer read delay, latency included; the matrix only
    // scales what the line plays. Worked out from the settings, not from
    // what the audio thread derived from them.
    std::uint32_t tailFrames() const;

    // Highest rate the delay line is built for; higher rates are treated as this one.
    static constexpr std::int32_t maxSampleRate = 1536000;

    //                         id         name          unit  min      max     default decimals
    kiv::ParameterLinear delayL{ DelayL,    "Delay L",    "ms", -100.0f, 100.0f, 0.0f,   1};
    kiv::ParameterLinear delayR{ DelayR,    "Delay R",    "ms", -100.0f, 100.0f, 0.0f,   1};
    kiv::ParameterSwitch link{   DelayLink, "Delay Link",                        1.0f};
    kiv::ParameterSwitch invertL{InvertL,   "Invert L",                          0.0f};
    kiv::ParameterSwitch invertR{InvertR,   "Invert R",                          0.0f};
    kiv::ParameterSwitch flip{   Flip,      "Flip L-R",                          0.0f};
    kiv::ParameterLinear width{  Width,     "Width",      "%",  0.0f,    200.0f, 100.0f, 1};
    kiv::ParameterLinear pan{    Pan,       "Pan",        "%",  -100.0f, 100.0f, 0.0f,   1};
    kiv::ParameterLinear gain{   Gain,      "Gain",       "dB", -36.0f,  24.0f,  0.0f,   1};

    DelayLine delayLine;
    std::int32_t latency = 0;       // samples, as last reported
    std::uint32_t sampleRate = 44100;
    GainMatrix gains;               // silent until the first dispatch sets its targets

private:
    // What one noted id changes.
    void applyChange(std::uint32_t id);
    kiv::ChangedIds changed;
    void updateDelays();
    void updateMatrix();
};

} // namespace Stereokit
