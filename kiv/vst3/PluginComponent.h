#pragma once
// kiv::vst3::Plugin: lifecycle, buses, processing set-up and component state.
// Every operation here runs on the host's main thread.

#include <bit>
#include <cmath>

#include "kiv/SampleRate.h"
#include "kiv/vst3/ParameterText.h"
#include "kiv/vst3/Plugin.h"
#include "kiv/vst3/Streams.h"

namespace kiv::vst3 {

namespace detail {

// A bus that getBusInfo and activateBus accept: audio, a valid direction and an
// index below that direction's count. The result is kResultOk when it does.
inline tresult checkBus(MediaType type, BusDirection dir, int32 index, std::size_t inputs, std::size_t outputs)
{
    using namespace Steinberg::Vst;
    if (type == kEvent)
        return kInvalidArgument;
    if (type != kAudio)
        return kResultFalse;
    if (dir != kInput && dir != kOutput)
        return kInvalidArgument;
    const std::size_t count = dir == kInput ? inputs : outputs;
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        return kInvalidArgument;
    return kResultOk;
}

} // namespace detail

// Main thread. The component and the controller are one object: a second
// initialize through either interface is refused until terminate.
template <class T>
tresult PLUGIN_API Plugin<T>::initialize(FUnknown* context)
{
    if (initialized || hostContext != nullptr)
        return kResultFalse;
    initialized = true;
    hostContext = context;
    if (hostContext != nullptr)
        hostContext->addRef();
    return kResultOk;
}

// Main thread.
template <class T>
tresult PLUGIN_API Plugin<T>::terminate()
{
    if (componentHandler != nullptr)
        componentHandler->release();
    componentHandler = nullptr;
    if (componentHandler2 != nullptr)
        componentHandler2->release();
    componentHandler2 = nullptr;
    if (hostContext != nullptr)
        hostContext->release();
    hostContext = nullptr;
    initialized = false;
    if (peer != nullptr) {
        IConnectionPoint* old = peer;
        peer = nullptr;
        old->disconnect(this);
        old->release();
    }
    return kResultOk;
}

// Main thread.
template <class T>
int32 PLUGIN_API Plugin<T>::getBusCount(MediaType type, BusDirection dir)
{
    using namespace Steinberg::Vst;
    if (type != kAudio)
        return 0;
    if (dir == kInput)
        return static_cast<int32>(inputBuses.size());
    if (dir == kOutput)
        return static_cast<int32>(outputBuses.size());
    return 0;
}

// Main thread.
template <class T>
tresult PLUGIN_API Plugin<T>::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
    using namespace Steinberg::Vst;
    const tresult check = detail::checkBus(type, dir, index, inputBuses.size(), outputBuses.size());
    if (check != kResultOk)
        return check;
    const Bus& bus = dir == kInput ? inputBuses[index] : outputBuses[index];
    info.mediaType = kAudio;
    info.direction = dir;
    info.channelCount = 2;
    widen(bus.name, info.name, sizeof info.name / sizeof info.name[0]);
    info.busType = kMain;
    info.flags = BusInfo::kDefaultActive;
    return kResultOk;
}

// Main thread. Stores the flag; processing does not depend on it.
template <class T>
tresult PLUGIN_API Plugin<T>::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    using namespace Steinberg::Vst;
    const tresult check = detail::checkBus(type, dir, index, inputBuses.size(), outputBuses.size());
    if (check != kResultOk)
        return check;
    (dir == kInput ? inputBuses[index] : outputBuses[index]).active = state != 0;
    return kResultOk;
}

// Main thread. Activation clears the effect's DSP state; deactivation does nothing.
template <class T>
tresult PLUGIN_API Plugin<T>::setActive(TBool state)
{
    try {
        if (state)
            plugin.reset();
        return kResultOk;
    } catch (...) {
        return kResultFalse;
    }
}

// Main thread. Any two-channel arrangement is accepted on every declared bus;
// nothing is stored, every bus stays stereo.
template <class T>
tresult PLUGIN_API Plugin<T>::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns < 0 || numOuts < 0)
        return kInvalidArgument;
    if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;
    if (static_cast<std::size_t>(numIns) > inputBuses.size() || static_cast<std::size_t>(numOuts) > outputBuses.size())
        return kResultFalse;
    for (int32 i = 0; i < numIns; ++i)
        if (std::popcount(inputs[i]) != 2)
            return kResultFalse;
    for (int32 i = 0; i < numOuts; ++i)
        if (std::popcount(outputs[i]) != 2)
            return kResultFalse;
    return kResultOk;
}

// Main thread.
template <class T>
tresult PLUGIN_API Plugin<T>::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    using namespace Steinberg::Vst;
    const std::size_t count = dir == kInput ? inputBuses.size() : dir == kOutput ? outputBuses.size() : 0;
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        return kResultFalse;
    arr = SpeakerArr::kStereo;
    return kResultOk;
}

// Main thread.
template <class T>
tresult PLUGIN_API Plugin<T>::canProcessSampleSize(int32 symbolicSampleSize)
{
    using namespace Steinberg::Vst;
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultOk : kResultFalse;
}

// Main thread. Passes the sample rate truncated to whole samples per second;
// does not reset the effect.
template <class T>
tresult PLUGIN_API Plugin<T>::setupProcessing(ProcessSetup& setup)
{
    if (static_cast<std::uint32_t>(setup.symbolicSampleSize) > 1)
        return kResultFalse;
    const double rate = setup.sampleRate;
    if (!acceptableSampleRate(rate))
        return kResultFalse;
    try {
        plugin.setSampleRate(static_cast<std::int32_t>(rate));
        return kResultOk;
    } catch (...) {
        return kResultFalse;
    }
}

// Main thread. A malformed, foreign or truncated chunk changes nothing.
template <class T>
tresult Plugin<T>::loadComponentState(IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    try {
        IBStreamInputStream in(*stream);
        return loadState(plugin, in, chunkId) ? kResultOk : kResultFalse;
    } catch (...) {
        return kResultFalse;
    }
}

// Main thread. Reads the stored values without the lock. Fails when the
// host's stream does not take every byte.
template <class T>
tresult Plugin<T>::saveComponentState(IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;
    try {
        IBStreamOutputStream out(*stream);
        saveState(plugin, out, chunkId);
        return out.failed() ? kResultFalse : kResultOk;
    } catch (...) {
        return kResultFalse;
    }
}

} // namespace kiv::vst3
