#pragma once
// kiv::vst3::Plugin: the audio block. Runs on the host's audio thread: it never
// waits (the effect's lock is only tried), never allocates and never throws.
//
// Order within a block: discard last block's events; apply the last point of
// each parameter queue; hand over the changes posted elsewhere (the effect's
// deferred work follows, once); then, only when every declared bus arrived
// with two usable channels, take note events and the transport, run the
// effect and clear the outputs it declared silent.

#include <algorithm>
#include <array>
#include <cmath>

#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include "kiv/Event.h"
#include "kiv/Recovery.h"
#include "kiv/vst3/ParameterText.h"
#include "kiv/vst3/Plugin.h"

namespace kiv::vst3 {

namespace detail {

// Parameter ids through which a host delivers MIDI controllers; never announced.
enum ControllerId : ParamID {
    pitchBendId = 0x4000,
    modWheelId = 0x4001,
    channelPressureId = 0x4002,
    sustainId = 0x4003,
    allNotesOffId = 0x4004,
};

inline kiv::Event controllerEvent(ParamID id, std::uint32_t offset, double value) noexcept
{
    const float x = static_cast<float>(value);
    switch (id) {
    case pitchBendId:
        return kiv::Event::withFloat(offset, EventType::PitchBend, x + x - 1.0f);
    case modWheelId:
        return kiv::Event::withFloat(offset, EventType::ModWheel, x);
    case channelPressureId:
        return kiv::Event::withFloat(offset, EventType::ChannelPressure, x);
    case sustainId:
        return kiv::Event::withFlag(offset, EventType::Sustain, value >= 0.5);
    default:
        return kiv::Event{offset, static_cast<std::uint8_t>(EventType::AllNotesOff), {}};
    }
}

// Pitch as an unsigned byte, at most 127.
inline std::uint8_t noteKey(Steinberg::int16 pitch) noexcept
{
    return std::min<std::uint8_t>(static_cast<std::uint8_t>(pitch), 127);
}

// A 0..1 velocity or pressure as 0..127: x * 127 in single precision, halves away from zero.
inline std::uint8_t midiValue(float x) noexcept
{
    return static_cast<std::uint8_t>(std::lroundf(x * 127.0f));
}

} // namespace detail

// Audio thread.
template <class T>
tresult PLUGIN_API Plugin<T>::process(ProcessData& data)
{
    try {
        plugin.events.clear();
        applyParameterChanges(data);
        plugin.dispatchPendingChanges(plugin);
        if (!busesUsable(data))
            return kResultOk;
        takeEvents(data);
        takeTransport(data);
        if (data.symbolicSampleSize == Steinberg::Vst::kSample32)
            processBlock<float>(data);
        else
            processBlock<double>(data);
        return kResultOk;
    } catch (...) {
        // Neither the effects nor the host objects throw; should one, the
        // exception stops here rather than unwinding into the host.
        return kResultFalse;
    }
}

// Audio thread. Only the last point of a queue counts, from the block's start.
template <class T>
void Plugin<T>::applyParameterChanges(ProcessData& data)
{
    Steinberg::Vst::IParameterChanges* changes = data.inputParameterChanges;
    if (changes == nullptr)
        return;
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        Steinberg::Vst::IParamValueQueue* queue = changes->getParameterData(i);
        if (queue == nullptr)
            continue;
        const int32 points = queue->getPointCount();
        int32 offset = 0;
        ParamValue value = 0.0;
        if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk)
            continue;
        const ParamID id = queue->getParameterId();
        if (id >= detail::pitchBendId && id <= detail::allNotesOffId) {
            plugin.events.push(detail::controllerEvent(id, static_cast<std::uint32_t>(offset), value));
            continue;
        }
        Parameter* p = paramIndex.find(id);
        if (p == nullptr)
            continue;
        const std::optional<float> v = storedFromNormalized(*p, value);
        if (!v)
            continue;
        const float previous = p->get();
        if (p->store(*v) && *v != previous)
            plugin.parameterChanged(id);
    }
}

// Audio thread. Every declared bus must arrive with at least two channels and
// buffers; otherwise the effect is not called and no audio is touched.
template <class T>
bool Plugin<T>::busesUsable(const ProcessData& data) const noexcept
{
    if (data.numSamples < 0)
        return false;
    if (data.numInputs < static_cast<int32>(inputCount) || data.numOutputs < static_cast<int32>(outputCount))
        return false;
    if (data.inputs == nullptr || data.outputs == nullptr)
        return false;
    const bool wide = data.symbolicSampleSize != Steinberg::Vst::kSample32;
    auto usable = [wide](const Steinberg::Vst::AudioBusBuffers& bus) {
        if (bus.numChannels < 2)
            return false;
        void* const* channels = wide ? reinterpret_cast<void* const*>(bus.channelBuffers64)
                                     : reinterpret_cast<void* const*>(bus.channelBuffers32);
        return channels != nullptr && channels[0] != nullptr && channels[1] != nullptr;
    };
    for (std::size_t i = 0; i < inputCount; ++i)
        if (!usable(data.inputs[i]))
            return false;
    for (std::size_t k = 0; k < outputCount; ++k)
        if (!usable(data.outputs[k]))
            return false;
    return true;
}

// Audio thread. Note-on, note-off and poly-pressure become kiv::Events; every
// other event type is skipped.
template <class T>
void Plugin<T>::takeEvents(ProcessData& data)
{
    using Steinberg::Vst::Event;
    Steinberg::Vst::IEventList* list = data.inputEvents;
    if (list == nullptr)
        return;
    const int32 count = list->getEventCount();
    for (int32 i = 0; i < count; ++i) {
        Event e{};
        if (list->getEvent(i, e) != kResultOk)
            continue;
        const auto offset = static_cast<std::uint32_t>(e.sampleOffset);
        switch (e.type) {
        case Event::kNoteOnEvent:
            plugin.events.push(kiv::Event::withKey(offset, EventType::NoteOn, detail::noteKey(e.noteOn.pitch),
                                                   detail::midiValue(e.noteOn.velocity)));
            break;
        case Event::kNoteOffEvent:
            plugin.events.push(kiv::Event::withKey(offset, EventType::NoteOff, detail::noteKey(e.noteOff.pitch),
                                                   detail::midiValue(e.noteOff.velocity)));
            break;
        case Event::kPolyPressureEvent:
            plugin.events.push(kiv::Event::withKey(offset, EventType::PolyPressure,
                                                   detail::noteKey(e.polyPressure.pitch),
                                                   detail::midiValue(e.polyPressure.pressure)));
            break;
        default:
            break;
        }
    }
}

// Audio thread. Fields the host did not supply read 0 or false.
template <class T>
void Plugin<T>::takeTransport(const ProcessData& data) noexcept
{
    using Steinberg::Vst::ProcessContext;
    transport = kiv::Transport{};
    const ProcessContext* context = data.processContext;
    if (context == nullptr)
        return;
    transport.playing = (context->state & ProcessContext::kPlaying) != 0;
    transport.samplePosition = static_cast<std::int32_t>(static_cast<std::uint32_t>(context->projectTimeSamples));
    if (context->state & ProcessContext::kProjectTimeMusicValid) {
        transport.beatsValid = true;
        transport.beatPosition = context->projectTimeMusic;
    }
    if (context->state & ProcessContext::kTempoValid) {
        transport.tempoValid = true;
        transport.tempo = static_cast<float>(context->tempo);
    }
}

// Audio thread. The effect sets its own floating-point mode for the block.
template <class T>
template <class Sample>
void Plugin<T>::processBlock(ProcessData& data)
{
    auto channelsOf = [](Steinberg::Vst::AudioBusBuffers& bus) -> Sample** {
        if constexpr (std::is_same_v<Sample, float>)
            return bus.channelBuffers32;
        else
            return bus.channelBuffers64;
    };
    std::array<AudioBus<Sample>, inputCount> inputs;
    std::array<AudioBus<Sample>, outputCount> outputs;
    for (std::size_t i = 0; i < inputCount; ++i)
        inputs[i] = AudioBus<Sample>{data.inputs[i].silenceFlags != 0, channelsOf(data.inputs[i]), 2};
    for (std::size_t k = 0; k < outputCount; ++k)
        outputs[k] = AudioBus<Sample>{false, channelsOf(data.outputs[k]), 2};

    const auto frames = static_cast<std::uint32_t>(data.numSamples);
    processRecovering(plugin, static_cast<const AudioBus<Sample>*>(inputs.data()), inputCount, outputs.data(),
                      outputCount, frames);

    for (std::size_t k = 0; k < outputCount; ++k) {
        if (!outputs[k].silent)
            continue;
        if (outputs[k].channelCount != 0 && frames > 0)
            for (std::size_t c = 0; c < outputs[k].channelCount; ++c)
                std::fill(outputs[k].channels[c], outputs[k].channels[c] + frames, Sample(0));
        data.outputs[k].silenceFlags = 3;
    }
}

} // namespace kiv::vst3
