#pragma once
// Effect used only by the adapter tests. It has parameters of every kind, one
// that sets the reported latency, and a "Probe" list that turns its output
// into a readout of what reached it, so a test host can observe the order of
// parameterChanged calls, the transport and the events through the real ABI:
//
//   Pass      out = in * gain (or in when bypassed)
//   Changes   left[i] = id of the i-th parameterChanged call since the previous
//             block, remaining frames -1; right[1] = updateDerived calls since
//             the previous block, right[2] = parameterChanged calls before the
//             last of them, every other right[i] = the count of calls
//   Transport left[0..5] = playing, tempoValid, beatsValid, tempo,
//             samplePosition, beatPosition
//   Events    left[i] = offset of the i-th queued event (time order), right[i] =
//             type * 1000 + first payload byte; remaining frames -1

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "kiv/AudioBus.h"
#include "kiv/PluginBase.h"
#include "kiv/PluginInfo.h"

namespace TestEffect {

enum class Probe { Pass = 0, Changes = 1, Transport = 2, Events = 3 };

inline const char* const probeNames[] = {"Pass", "Changes", "Transport", "Events"};

class Plugin : public kiv::PluginBase {
public:
    explicit Plugin(kiv::IHost& host) : kiv::PluginBase(host)
    {
        params = {&gain, &cutoff, &wide, &mix, &probe, &bypass, &latency};
    }

    void setSampleRate(std::int32_t rate) { sampleRate = rate; }
    void reset() { ++resets; }
    void parameterChanged(std::uint32_t id)
    {
        if (changeCount < changes.size())
            changes[changeCount++] = id;
        switch (id) {
        case 0:
            linearGain = std::pow(10.0f, gain.get() / 20.0f);
            break;
        case 5:
            this->host->setLatency(static_cast<std::uint32_t>(latency.index()));
            break;
        default:
            break;
        }
    }

    // The adapters' once-a-block call after the block's changes.
    void updateDerived()
    {
        ++derivedCalls;
        changesBeforeDerived = changeCount;
    }

    template <class Sample>
    void process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
    {
        Sample* outL = outputs[0].channels[0];
        Sample* outR = outputs[0].channels[1];
        const Sample* inL = inputs[0].channels[0];
        const Sample* inR = inputs[0].channels[1];
        switch (static_cast<Probe>(probe.index())) {
        case Probe::Pass: {
            const Sample g = bypass.on() ? Sample(1) : static_cast<Sample>(linearGain);
            for (std::uint32_t i = 0; i < frames; ++i) {
                outL[i] = inL[i] * g;
                outR[i] = inR[i] * g;
            }
            measuredReduction.store(-20.0f * std::log10(std::fmin(linearGain, 1.0f)), std::memory_order_relaxed);
            break;
        }
        case Probe::Changes:
            for (std::uint32_t i = 0; i < frames; ++i) {
                outL[i] = i < changeCount ? Sample(changes[i]) : Sample(-1);
                outR[i] = Sample(i == 1 ? derivedCalls : i == 2 ? changesBeforeDerived : changeCount);
            }
            break;
        case Probe::Transport: {
            const kiv::Transport t = this->host->getTransport();
            const Sample values[] = {Sample(t.playing), Sample(t.tempoValid), Sample(t.beatsValid),
                                     Sample(t.tempo), Sample(t.samplePosition), Sample(t.beatPosition)};
            for (std::uint32_t i = 0; i < frames; ++i) {
                outL[i] = i < 6 ? values[i] : Sample(0);
                outR[i] = 0;
            }
            break;
        }
        case Probe::Events:
            for (std::uint32_t i = 0; i < frames; ++i) {
                if (events.empty()) {
                    outL[i] = outR[i] = Sample(-1);
                    continue;
                }
                const kiv::Event& e = events.top();
                outL[i] = Sample(e.offset);
                outR[i] = Sample(e.type * 1000 + e.data[0]);
                events.pop();
            }
            break;
        }
        changeCount = 0;
        derivedCalls = 0;
        changesBeforeDerived = 0;
    }

    std::int32_t sampleRate = 44100;
    int resets = 0;

    //                          id   name           unit       min     max      initial  decimals
    kiv::ParameterLinear gain{   0, "Gain",         "dB",     -60.0f,  12.0f,   0.0f,    1};
    kiv::ParameterLog cutoff{    1, "Cutoff",       "Hz",      20.0f,  20000.0f, 1000.0f, 0};
    kiv::ParameterPercent mix{   2, "Mix",                                      100.0f};
    kiv::ParameterEnum probe{    3, "Probe",        probeNames, 4,              0};
    kiv::ParameterSwitch bypass{ 4, "Bypass",                                   0};
    kiv::ParameterInt latency{   5, "Latency",      "samples", 0.0f,   4096.0f, 0.0f};
    kiv::ParameterLinear wide{ 300, "Wide Id",      "",        0.0f,   1.0f,    0.5f,    2};

protected:
    float linearGain = 1.0f;
    std::array<std::uint32_t, 64> changes{};
    std::size_t changeCount = 0;
    std::size_t derivedCalls = 0;
    std::size_t changesBeforeDerived = 0;
    std::atomic<float> measuredReduction{0.0f};
};

// The same effect offering gain reduction: the attenuation of the last block in
// dB, cleared by each read.
class MeteredPlugin : public Plugin {
public:
    using Plugin::Plugin;
    float gainReductionDb() { return measuredReduction.exchange(0.0f, std::memory_order_relaxed); }
};

// The same effect with one input and three outputs; outputs 1 and 2 carry the
// input scaled by 0.5 and 0.25.
class MultiBusPlugin : public Plugin {
public:
    using Plugin::Plugin;
    static constexpr std::array<const char*, 1> inputBusNames{"Main In"};
    static constexpr std::array<const char*, 3> outputBusNames{"Low Out", "Mid Out", "High Out"};

    template <class Sample>
    void process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
    {
        for (int bus = 2; bus >= 1; --bus)
            for (int c = 0; c < 2; ++c)
                for (std::uint32_t i = 0; i < frames; ++i)
                    outputs[bus].channels[c][i] = inputs[0].channels[c][i] * Sample(bus == 1 ? 0.5 : 0.25);
        Plugin::process(inputs, outputs, frames);
    }
};

// Names and ids of the test plug-in libraries (kivTestEffect, kivMetered,
// kivMultiBus), shared by each library's entry units and by the tests.
inline constexpr kiv::PluginInfo info{"kivTestEffect", "kivTestEffect", 0x6b697601};
inline constexpr kiv::PluginInfo meteredInfo{"kivMetered", "com.trellwick.kivMetered", 0x6b697602};
inline constexpr kiv::PluginInfo multiBusInfo{"kivMultiBus", "kivMultiBus", 0x6b697603};

} // namespace TestEffect
