#pragma once
// Clipper: input gain and a bias (Asymmetry) before an anti-aliased waveshaper,
// a soft clipper with an adjustable knee or a sine folder, then a DC blocker
// and the output gain. Both channels run as one pair of doubles; no
// oversampling, no smoothing, no latency.

#include <atomic>
#include <cstdint>

#include "effects/clipper/ClipShaper.h"
#include "effects/clipper/DcBlocker.h"
#include "effects/clipper/FoldShaper.h"
#include "kiv/AudioBus.h"
#include "kiv/ChangedIds.h"
#include "kiv/PluginBase.h"
#include "kiv/dsp/Pair.h"
#include "kiv/dsp/Stereo.h"

namespace Clipper {

class Plugin : public kiv::PluginBase {
public:
    using Pair = kiv::Pair<double>;

    enum Id : std::uint32_t { Gain = 0, Knee = 1, Asymmetry = 2, Output = 3, Type = 4 };

    explicit Plugin(kiv::IHost& host);

    // Main thread: only the DC blocker depends on the rate.
    void setSampleRate(std::int32_t rate);
    // The rest state for the current bias: a silent input gives exactly 0.
    void reset();
    // Audio thread, between blocks, for every change a host sends: notes the id.
    void parameterChanged(std::uint32_t id) { changed.note(id); }
    // Audio thread, once a block after its changes: gains, shape and shaper
    // follow the parameters noted.
    void updateDerived();
    // Frames the DC blocker needs to settle after the input falls silent.
    std::uint32_t tailFrames() const { return tail.load(std::memory_order_relaxed); }

    template <class Sample>
    void process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
    {
        if (fold != 0)
            run(foldShaper, inputs[0], outputs[0], frames);
        else
            run(clipShaper, inputs[0], outputs[0], frames);
    }

    static constexpr const char* typeNames[] = {"Clip", "Fold"};

    //                             id         name         unit  min      max     default decimals
    kiv::ParameterEnum type{       Type,      "Type",      typeNames,                      0.0f};
    kiv::ParameterLinear gain{     Gain,      "Gain",      "dB", -12.0f,  24.0f,  0.0f,   1};
    kiv::ParameterLinear knee{     Knee,      "Knee",      "%",  0.0f,    100.0f, 50.0f,  1};
    kiv::ParameterLinear asymmetry{Asymmetry, "Asymmetry", "%",  -100.0f, 100.0f, 0.0f,   1};
    kiv::ParameterLinear output{   Output,    "Output",    "dB", -12.0f,  12.0f,  0.0f,   1};

    // Derived members start from the parameters' defaults.
    std::int32_t fold = 0; // 0 the clip shaper, 1 the fold shaper
    ClipShaper clipShaper;
    FoldShaper foldShaper;
    Pair inputGain = Pair::both(1.0);
    Pair outputGain = Pair::both(1.0);
    Pair bias = Pair::both(0.0);
    DcBlocker dcBlocker;

private:
    // What one noted id changes.
    void applyChange(std::uint32_t id);
    kiv::ChangedIds changed;
    kiv::AppliedValue appliedKnee;
    kiv::AppliedValue appliedAsymmetry;
    // Shaper histories and DC blocker as after a long constant shaper input
    // equal to the bias; only the selected shaper is touched.
    void restState();
    void updateShape();
    void selectShaper(bool foldSelected);
    // A non-finite input leaves non-finite histories; the rest state replaces
    // them, so the next block is finite again. Finite histories are left
    // alone, so finite input is never changed by this.
    void recoverFromNonFinite();
    void updateTail();

    template <class Shaper, class Sample>
    void run(Shaper& shaper, const kiv::AudioBus<Sample>& input, kiv::AudioBus<Sample>& out, std::uint32_t frames)
    {
        // Local copies stay in registers: the output buffers could alias members.
        Shaper s = shaper;
        DcBlocker dc = dcBlocker;
        const Pair gainIn = inputGain, gainOut = outputGain, offset = bias;
        kiv::processStereo(input, out, frames,
                           [&](Pair x) { return dc.process(s.step(x * gainIn + offset)) * gainOut; });
        shaper = s;
        dcBlocker = dc;
        recoverFromNonFinite();
    }

    std::atomic<std::uint32_t> tail{DcBlocker::tailFrames(20.0 / 88200)};
};

} // namespace Clipper
