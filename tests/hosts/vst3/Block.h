/*
 * Keeps one audio block's buffers and the ProcessData that points into them. The constructor gives
 * every bus two zeroed channels of `frames` samples, and prepare() builds the per-bus pointer
 * arrays and AudioBusBuffers over those channels. It then fills `data` to point at them and at the
 * public `changes`, `events` and optional `context`. The order of use is: construct, optionally
 * fill inputs or set changes, events or context, then prepare() and process. `data` holds
 * addresses of this Block's own vectors, so prepare() must run again after anything that resizes
 * them.
 */
#pragma once
// One audio block as a host prepares it: stereo buffers for every bus, the
// parameter changes, events and process context, and the ProcessData that
// points at them. Tests may edit `data` (bus counts, pointers, flags) after
// prepare() to play a host that sends odd blocks.

#include <array>
#include <optional>
#include <type_traits>
#include <vector>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include "tests/hosts/vst3/ProcessInputs.h"

namespace vst3host {

template <class Sample>
class Block {
    // Only these two types are allowed, because prepare() maps them to kSample32 and kSample64 and
    // to channelBuffers32 or channelBuffers64.
    static_assert(std::is_same_v<Sample, float> || std::is_same_v<Sample, double>);

public:
    // The pointer vectors are sized to the bus counts here, so that prepare() can index them by
    // bus without growing them.
    Block(int inputBuses, int outputBuses, Steinberg::int32 frames)
        : frames(frames), inputs(inputBuses), outputs(outputBuses), inputBuffers(inputBuses), outputBuffers(outputBuses)
    {
        for (auto& bus : inputs)
            for (auto& channel : bus)
                channel.assign(frames, Sample(0));
        for (auto& bus : outputs)
            for (auto& channel : bus)
                channel.assign(frames, Sample(0));
    }

    Sample* in(int bus, int channel) { return inputs[bus][channel].data(); }
    Sample* out(int bus, int channel) { return outputs[bus][channel].data(); }
    // Fills every input channel with f(frame).
    template <class F>
    void fillInputs(F f)
    {
        for (auto& bus : inputs)
            for (auto& channel : bus)
                for (Steinberg::int32 i = 0; i < frames; ++i)
                    channel[i] = static_cast<Sample>(f(i));
    }

    // Builds `data` from the buffers and inputs; call again after changing them.
    Steinberg::Vst::ProcessData& prepare()
    {
        // The pointer arrays are members, not locals, because channelBuffers32 and
        // channelBuffers64 keep their addresses for as long as `data` is used. Each bus always
        // gets exactly two channels: pointers for channels 0 and 1.
        auto wire = [](std::vector<Channels>& buses, std::vector<Pointers>& pointers,
                       std::vector<Steinberg::Vst::AudioBusBuffers>& host) {
            // Every AudioBusBuffers is reset on each call, so channel counts or silence flags a
            // test edited after the last prepare() do not carry over.
            host.assign(buses.size(), Steinberg::Vst::AudioBusBuffers{});
            for (std::size_t b = 0; b < buses.size(); ++b) {
                pointers[b] = {buses[b][0].data(), buses[b][1].data()};
                host[b].numChannels = 2;
                host[b].silenceFlags = 0;
                if constexpr (std::is_same_v<Sample, float>)
                    host[b].channelBuffers32 = pointers[b].data();
                else
                    host[b].channelBuffers64 = pointers[b].data();
            }
        };
        wire(inputs, inputBuffers, hostInputs);
        wire(outputs, outputBuffers, hostOutputs);
        // The whole ProcessData is reset first, so a field a test changed, such as numInputs, is
        // rebuilt rather than left in place.
        data = Steinberg::Vst::ProcessData{};
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = std::is_same_v<Sample, float> ? Steinberg::Vst::kSample32 : Steinberg::Vst::kSample64;
        data.numSamples = frames;
        data.numInputs = static_cast<Steinberg::int32>(hostInputs.size());
        data.numOutputs = static_cast<Steinberg::int32>(hostOutputs.size());
        data.inputs = hostInputs.data();
        data.outputs = hostOutputs.data();
        data.inputParameterChanges = &changes;
        data.inputEvents = &events;
        // The context is passed only when the test set one; otherwise the plug-in sees a null
        // processContext.
        data.processContext = context ? &*context : nullptr;
        return data;
    }

    Steinberg::int32 frames;
    ParameterChanges changes;
    EventList events;
    std::optional<Steinberg::Vst::ProcessContext> context;
    Steinberg::Vst::ProcessData data;
    std::vector<Steinberg::Vst::AudioBusBuffers> hostInputs;
    std::vector<Steinberg::Vst::AudioBusBuffers> hostOutputs;

private:
    using Channels = std::array<std::vector<Sample>, 2>;
    using Pointers = std::array<Sample*, 2>;
    std::vector<Channels> inputs;
    std::vector<Channels> outputs;
    std::vector<Pointers> inputBuffers;
    std::vector<Pointers> outputBuffers;
};

} // namespace vst3host
