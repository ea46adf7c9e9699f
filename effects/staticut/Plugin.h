#pragma once
// Slope filter: one low-pass or high-pass of 6, 12 or 24 dB per octave on
// both channels, with a Soft (critically damped) or Sharp (Butterworth) edge
// at 12 and 24 dB. Filtering runs in double precision on a pair of doubles
// per frame; all transcendental functions run when a parameter or the rate
// changes, never per sample.

#include <cstdint>

#include "effects/staticut/Sections.h"
#include "kiv/AudioBus.h"
#include "kiv/ChangedIds.h"
#include "kiv/PluginBase.h"
#include "kiv/dsp/Stereo.h"

namespace Staticut {

class Plugin : public kiv::PluginBase {
public:
    enum Id : std::uint32_t { Type = 0, Order = 1, Cutoff = 2, Edge = 3 };

    explicit Plugin(kiv::IHost& host);

    // Main thread: clears the states and designs the active sections.
    void setSampleRate(std::int32_t rate);
    // Clears all five state pairs.
    void reset();
    // Audio thread, between blocks, for every change a host sends: notes
    // what moved.
    void parameterChanged(std::uint32_t id) { changed.note(id); }
    // Audio thread, once a block after its changes: redesigns the sections
    // for what moved. Type, Order and Edge restart the filter from silence;
    // Cutoff carries the states over to the new design (see
    // Biquad::carryState), so sweeps and jumps run on without a crack.
    void updateDerived();
    // Designs the sections the current order uses; the others keep theirs.
    void updateCoefficients();
    // Any thread: frames until what a second of full-scale noise leaves in
    // the sections of the current settings has rung down below -90 dBFS
    // (kiv/dsp/NoiseRing.h), worked out when asked.
    std::uint32_t tailFrames() const;

    template <class Sample>
    void process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
    {
        switch (filterOrder) {
        case 0: {
            FirstOrder f = firstOrder; // local copies stay in registers
            kiv::processStereo(inputs[0], outputs[0], frames, [&](Pair x) { return f.process(x); });
            firstOrder = f;
            break;
        }
        case 1: {
            Biquad b = section1;
            kiv::processStereo(inputs[0], outputs[0], frames, [&](Pair x) { return b.process(x); });
            section1 = b;
            break;
        }
        default: {
            Biquad b1 = section1, b2 = section2;
            kiv::processStereo(inputs[0], outputs[0], frames, [&](Pair x) { return b2.process(b1.process(x)); });
            section1 = b1;
            section2 = b2;
            break;
        }
        }
        recoverFromNonFinite();
    }

    std::uint32_t sampleRate = 44100;
    double cutoffHz = 20000.0;
    std::int32_t filterOrder = 0; // 0 = 6 dB, 1 = 12 dB, 2 = 24 dB
    std::int32_t edgeMode = 0;    // 1 = Sharp, anything else Soft
    std::int32_t filterType = 0;  // 0 = low-pass, anything else high-pass

    static constexpr const char* typeNames[] = {"LP", "HP"};
    static constexpr const char* orderNames[] = {"6dB", "12dB", "24dB"};
    static constexpr const char* edgeNames[] = {"Soft", "Sharp"};

    //                        id      name      names / unit  min    max       default  decimals
    kiv::ParameterEnum type{  Type,   "Type",   typeNames,                       0.0f};
    kiv::ParameterEnum order{ Order,  "Order",  orderNames,                      0.0f};
    kiv::ParameterEnum edge{  Edge,   "Edge",   edgeNames,                       0.0f};
    kiv::ParameterLog cutoff{ Cutoff, "Cutoff", "Hz",         20.0f, 20000.0f, 20000.0f, 1};

    Biquad section1;
    Biquad section2;
    FirstOrder firstOrder;

private:
    void clearStates();
    // A non-finite sample leaves non-finite states, which the recursion would
    // keep for good; they are cleared at the end of the block. Finite states
    // are left alone, so finite input is never changed by this.
    void recoverFromNonFinite();
    // The cutoff as a fraction of the rate that the sections are designed at.
    double designRatio() const;

    kiv::ChangedIds changed;
};

} // namespace Staticut
