#pragma once
// Stereo algorithmic reverb. Each frame the input is cross-fed 30 % towards
// the other channel, run through the tank (Tank.h), a high cut, a low cut and
// the pre-delay, and mixed with the dry input:
//   out = (1 - mix^2) x + sqrt(6 Size / Time) (1 - (mix - 1)^2) wet,
// so a large, short room sounds louder than a small, long one. Everything per
// sample runs in single precision, whatever the host's sample type.

#include <atomic>
#include <cstdint>

#include "effects/reverb/CutFilter.h"
#include "effects/reverb/PreDelay.h"
#include "effects/reverb/Tank.h"
#include "kiv/AudioBus.h"
#include "kiv/PluginBase.h"
#include "kiv/dsp/FlushToZero.h"
#include "kiv/dsp/Stereo.h"

namespace Reverb {

class Plugin : public kiv::PluginBase {
public:
    enum Id : std::uint32_t {
        Size = 0,
        Time = 1,
        Mod = 2,
        Damp = 3,
        LowCut = 4,
        HighCut = 5,
        Mix = 6,
        Diffusion = 7,
        PreDelayTime = 8,
    };

    // Main thread. Allocates every buffer for the default rate, 44100 Hz.
    explicit Plugin(kiv::IHost& host);

    // Main thread. Sizes the ring and reserves the longest pre-delay and the
    // largest diffusers for the rate, then works out everything derived again;
    // clears the ring and the pre-delay.
    void setSampleRate(std::int32_t rate);
    // Silences the wet path: pre-delay, ring, diffusers, damper states and
    // both cuts. The LFOs run on.
    void reset();
    // Audio thread, between blocks. Never allocates: the pre-delay and the
    // diffusers change length within the room setSampleRate reserved.
    void parameterChanged(std::uint32_t id);

    // Frames until the wet signal has decayed by about 90 dB after the input
    // stops: 1.5 low-frequency decay times, plus the longest tap, the
    // diffusers and the pre-delay. Any thread.
    std::uint32_t tailFrames() const { return tail.load(std::memory_order_relaxed); }

    template <class Sample>
    void process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
    {
        const kiv::ScopedFlushToZero flushToZero;
        tank.renormalizeLfos();
        // x - x is 0 for every finite x: the probe stays finite unless a
        // non-finite input or wet value passed this block.
        Frame probe{};
        kiv::processStereo<float>(inputs[0], outputs[0], frames, [&](Frame x) {
            const Frame dry = dryGain * x;
            const Frame crossed = x + 0.3f * (Frame{x.right, x.left} - x);
            const Frame wet = lowCutFilter.process(highCutFilter.process(tank.tick(crossed)));
            probe += (x - x) + (wet - wet);
            return dry + wetGain * preDelayLine.process(wet);
        });
        if (!kiv::isFinite(probe))
            reset(); // the next block starts from silence instead of ringing NaN
    }

    //                            id            name         unit  min     max       default   decimals
    kiv::ParameterLinear preDelay{PreDelayTime, "Pre Delay", "ms", 0.0f,   100.0f,   0.0f,     1};
    kiv::ParameterLog size{       Size,         "Size",      "m",  10.0f,  160.0f,   40.0f,    1};
    kiv::ParameterLog time{       Time,         "Time",      "ms", 100.0f, 40000.0f, 2000.0f,  1};
    kiv::ParameterInt diffusion{  Diffusion,    "Diffusion", "",   0.0f,   4.0f,     4.0f};
    kiv::ParameterLinear mod{     Mod,          "Mod",       "%",  0.0f,   100.0f,   0.0f,     1};
    kiv::ParameterLinear damp{    Damp,         "Damp",      "%",  0.0f,   100.0f,   0.0f,     1};
    kiv::ParameterLog lowCut{     LowCut,       "Low Cut",   "Hz", 20.0f,  2000.0f,  20.0f,    1};
    kiv::ParameterLog highCut{    HighCut,      "High Cut",  "Hz", 200.0f, 20000.0f, 20000.0f, 1};
    kiv::ParameterLinear mix{     Mix,          "Mix",       "%",  0.0f,   100.0f,   30.0f,    1};

    Tank tank;
    PreDelay preDelayLine;
    CutFilter lowCutFilter;
    CutFilter highCutFilter;
    float dryGain = 1.0f;
    float wetGain = 0.0f;
    std::uint32_t sampleRate = 44100;
    std::atomic<std::uint32_t> tail{0};

private:
    void updateTank();
    void updateGains();
    void updateModDepth();
    void updateDiffuserCount();
    void updatePreDelay();
    void updateTail();
};

} // namespace Reverb
