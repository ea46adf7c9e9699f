#pragma once
// Stereo chorus: six voice types that read one stereo delay line at
// modulated or fixed delays. The wet pair passes a fixed 8 kHz low-pass and
// a fixed 120 Hz high-pass and is mixed with the input through
// power-normalised dry, direct and cross gains (mix, stereo width, polarity).
// No feedback, no latency; the longest delay read is 2 (40 + 40) ms.

#include <cstdint>
#include <vector>

#include "effects/chorus/DelayLine.h"
#include "effects/chorus/Lfos.h"
#include "effects/chorus/MixGains.h"
#include "effects/chorus/Voices.h"
#include "effects/chorus/WetFilter.h"
#include "kiv/AudioBus.h"
#include "kiv/ChangedIds.h"
#include "kiv/PluginBase.h"
#include "kiv/dsp/FlushToZero.h"
#include "kiv/dsp/Stereo.h"

namespace Chorus {

enum Id : std::uint32_t { TypeId = 0, OffsetId = 1, DepthId = 2, RateId = 3, WidthId = 4, MixId = 5, InvertId = 6 };

inline const char* const typeNames[] = {"Chorus", "Chorus+", "Ensemble", "Dim", "Dim+", "Wobble"};

class Plugin : public kiv::PluginBase {
public:
    explicit Plugin(kiv::IHost& host);

    // Main thread: sizes and clears the line (at least a fifth of a second),
    // sets the wet filters and everything counted in samples.
    void setSampleRate(std::int32_t rate);
    // Clears the line and the filter states; LFO phases and coefficients stay.
    void reset();
    // Audio thread, between blocks (or main thread before activation), for
    // every change a host sends: notes the id.
    void parameterChanged(std::uint32_t id) { changed.note(id); }
    // The same threads, once a block after its changes: what derives from
    // the parameters noted.
    void updateDerived();

    // Audio thread. Bus 0 in, bus 0 out; both sample types share all state.
    template <class Sample>
    void process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
    {
        const kiv::ScopedFlushToZero flushToZero;
        lfos.beginBlock();
        switch (voiceType) {
        case ChorusPlus: run<ChorusPlus>(inputs[0], outputs[0], frames); break;
        case Ensemble: run<Ensemble>(inputs[0], outputs[0], frames); break;
        case Dim: run<Dim>(inputs[0], outputs[0], frames); break;
        case DimPlus: run<DimPlus>(inputs[0], outputs[0], frames); break;
        case Wobble: run<Wobble>(inputs[0], outputs[0], frames); break;
        default: run<ChorusVoices>(inputs[0], outputs[0], frames); break;
        }
        recoverFromNonFinite(frames);
    }

    // Any thread: frames the output can go on after the input stops, for the
    // current type and delays: the longest delay read, its interpolation
    // neighbour and the wet filters' ring down to -90 dB.
    std::uint32_t tailFrames() const;

    //                          id        name      unit  min   max     default  decimals
    kiv::ParameterEnum type{    TypeId,   "Type",   typeNames, 6,                0.0f};
    kiv::ParameterLinear offset{OffsetId, "Offset", "ms", 0.0f, 40.0f,  0.0f,    1};
    kiv::ParameterLog depth{    DepthId,  "Depth",  "ms", 1.0f, 40.0f,  4.0f,    1};
    kiv::ParameterLog rate{     RateId,   "Rate",   "Hz", 0.1f, 10.0f,  1.0f,    1};
    kiv::ParameterLinear width{ WidthId,  "Width",  "%",  0.0f, 200.0f, 100.0f,  1};
    kiv::ParameterSwitch invert{InvertId, "Invert",                     0.0f};
    kiv::ParameterLinear mix{   MixId,    "Mix",    "%",  0.0f, 100.0f, 50.0f,   1};

    std::vector<double> lineMemory; // (left, right) frames, sized by setSampleRate
    DelayLine delayLine;            // over lineMemory
    Lfos lfos;
    WetFilter lowpass;
    WetFilter highpass;
    std::int32_t voiceType = ChorusVoices;
    float offsetSamples = 0.0f;
    float depthSamples = 0.0f;
    MixGains gains;
    std::uint32_t sampleRate = 44100;
    std::uint32_t ringFrames = 0; // both wet filters' ring, from setSampleRate

private:
    // What one noted id changes.
    void applyChange(std::uint32_t id);
    kiv::ChangedIds changed;
    template <VoiceType voices, class Sample>
    void run(const kiv::AudioBus<Sample>& input, kiv::AudioBus<Sample>& output, std::uint32_t frames)
    {
        using P = kiv::Pair<double>;
        // Locals for the block, so the compiler can keep them in registers.
        DelayLine line = delayLine;
        Lfos l = lfos;
        WetFilter lp = lowpass;
        WetFilter hp = highpass;
        const VoiceDelays delays(offsetSamples, depthSamples);
        const auto dry = static_cast<double>(gains.dry);
        const auto direct = static_cast<double>(gains.direct);
        const auto cross = static_cast<double>(gains.cross);
        kiv::processStereo(input, output, frames, [&](P x) {
            line.write(x);
            const P z = hp.process(lp.process(wet<voices>(line, l, delays)));
            return dry * x + direct * z + cross * P{z.right, z.left};
        });
        delayLine = line;
        lfos = l;
        lowpass.z = lp.z;
        highpass.z = hp.z;
    }

    void updateRate();
    void updateGains();
    // Keeps NaN and infinities of one block from the next: clears non-finite
    // frames the block wrote into the line and non-finite filter states. A
    // block of finite input after them plays as after silence.
    void recoverFromNonFinite(std::uint32_t frames);
};

} // namespace Chorus
