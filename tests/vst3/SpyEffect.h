#pragma once
// An effect compiled into the tests themselves, so a test can look inside it
// after driving it through the VST3 interfaces: it records its sample rate,
// resets, blocks (frames, sample type, input silence) and the full events of
// its last block. Its "Silence" switch makes it flag its output silent; its
// "Report" parameter makes parameterChanged call the kiv::IHost side.

#include <array>
#include <cstdint>
#include <stdexcept>

#include <pluginterfaces/base/ipluginbase.h>

#include "kiv/AudioBus.h"
#include "kiv/PluginBase.h"
#include "kiv/PluginInfo.h"

namespace Spy {

inline const char* const longNames[] = {
    "Short",
    "A name far too long for any host text field: seventy characters and more", // 72
};

// Set by a test to make the next construction fail.
inline bool failConstruction = false;

class Plugin : public kiv::PluginBase {
public:
    explicit Plugin(kiv::IHost& host) : kiv::PluginBase(host)
    {
        if (failConstruction)
            throw std::runtime_error("construction failed");
        params = {&level, &silence, &names, &report};
    }

    void setSampleRate(std::int32_t rate) { sampleRate = rate; }
    void reset() { ++resets; }
    void parameterChanged(std::uint32_t id)
    {
        ++changes;
        if (id == report.id && report.on()) {
            host->markDirty();
            host->touchParameter(level.id);
            host->updateParameter(level);
        }
    }

    template <class Sample>
    void process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
    {
        ++blocks;
        lastFrames = frames;
        doubleBlocks += sizeof(Sample) == sizeof(double);
        inputSilent = inputs[0].silent;
        eventCount = 0;
        while (!events.empty() && eventCount < seen.size()) {
            seen[eventCount++] = events.top();
            events.pop();
        }
        const auto g = static_cast<Sample>(level.get());
        for (std::size_t c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                outputs[0].channels[c][i] = inputs[0].channels[c][i] * g;
        outputs[0].silent = silence.on();
    }

    std::int32_t sampleRate = 0;
    int resets = 0;
    int changes = 0;
    int blocks = 0;
    int doubleBlocks = 0;
    std::uint32_t lastFrames = 0;
    bool inputSilent = false;
    std::array<kiv::Event, 16> seen{};
    std::size_t eventCount = 0;

    //                         id  name       unit min   max   initial decimals
    kiv::ParameterLinear level{ 0, "Level",   "",  0.0f, 1.0f, 1.0f,   2};
    kiv::ParameterSwitch silence{1, "Silence",                0};
    kiv::ParameterEnum names{   2, "Names",   longNames, 2,   0};
    kiv::ParameterSwitch report{3, "Report",                  0};
};

inline constexpr kiv::PluginInfo info{"kivSpy", "kiv.spy", 0x6b697699};

// GetPluginFactory of the spy, for vst3host::Module.
Steinberg::IPluginFactory* PLUGIN_API getFactory();

} // namespace Spy
