#pragma once
// kiv::vst3::Plugin: edit controller (parameters, texts, handler), the
// kiv::IHost side the effect calls, gain reduction and the connection point.
//
// Hosts exchange normalised values; ParameterText.h maps them onto the stored
// ranges. A value set here is stored on the main thread and its id recorded as
// pending; parameterChanged runs for it on the audio thread at the start of the
// next block that gets the effect's lock, never during a block.

#include <cmath>
#include <cstring>

#include <pluginterfaces/vst/ivstattributes.h>

#include "kiv/vst3/ParameterText.h"
#include "kiv/vst3/Plugin.h"

namespace kiv::vst3 {

// Main thread. Parameters are listed in the effect's own order.
template <class T>
tresult PLUGIN_API Plugin<T>::getParameterInfo(int32 index, ParameterInfo& info)
{
    if (index < 0 || static_cast<std::size_t>(index) >= plugin.params.size())
        return kResultFalse;
    const Parameter& p = *plugin.params[index];
    info = ParameterInfo{};
    info.id = p.id;
    constexpr std::size_t capacity = sizeof info.title / sizeof info.title[0];
    widen(p.name, info.title, capacity);
    widen(p.name, info.shortTitle, capacity);
    widen(p.unit, info.units, capacity);
    // A list steps from entry to entry (a switch once) and a whole-number
    // parameter from number to number, as CLAP marks both stepped; the other
    // kinds are continuous. The default is the value at construction.
    info.stepCount = p.kind != Continuous ? static_cast<int32>(std::lround(p.max - p.min)) : 0;
    info.defaultNormalizedValue = normalizedFromStored(p, p.defaultValue);
    info.unitId = 0;
    info.flags = (p.automatable ? ParameterInfo::kCanAutomate : 0) | (p.kind == List ? ParameterInfo::kIsList : 0);
    return kResultOk;
}

// Main thread.
template <class T>
tresult PLUGIN_API Plugin<T>::getParamStringByValue(ParamID id, ParamValue normalized, String128 text)
{
    if (text == nullptr)
        return kInvalidArgument;
    try {
        const Parameter* p = paramIndex.find(id);
        if (p == nullptr)
            return kResultFalse;
        formatNormalized(*p, normalized, text);
        return kResultOk;
    } catch (...) {
        return kResultFalse;
    }
}

// Main thread.
template <class T>
tresult PLUGIN_API Plugin<T>::getParamValueByString(ParamID id, TChar* text, ParamValue& normalized)
{
    try {
        const Parameter* p = paramIndex.find(id);
        if (p == nullptr)
            return kResultFalse;
        return parseNormalized(*p, text, normalized) ? kResultOk : kResultFalse;
    } catch (...) {
        return kResultFalse;
    }
}

// Main thread. An unknown id gives its argument back.
template <class T>
ParamValue PLUGIN_API Plugin<T>::normalizedParamToPlain(ParamID id, ParamValue normalized)
{
    try {
        const Parameter* p = paramIndex.find(id);
        return p == nullptr ? normalized : plainFromNormalized(*p, normalized);
    } catch (...) {
        return normalized;
    }
}

// Main thread. An unknown id gives its argument back.
template <class T>
ParamValue PLUGIN_API Plugin<T>::plainParamToNormalized(ParamID id, ParamValue plain)
{
    try {
        const Parameter* p = paramIndex.find(id);
        return p == nullptr ? plain : normalizedFromPlain(*p, plain);
    } catch (...) {
        return plain;
    }
}

// Main thread. An unknown id reads 0.
template <class T>
ParamValue PLUGIN_API Plugin<T>::getParamNormalized(ParamID id)
{
    const Parameter* p = paramIndex.find(id);
    return p == nullptr ? 0.0 : normalizedFromStored(*p, p->get());
}

// Main thread. Stores the value without a lock and records the id for the
// audio thread; a value that is not finite is ignored.
template <class T>
tresult PLUGIN_API Plugin<T>::setParamNormalized(ParamID id, ParamValue normalized)
{
    Parameter* p = paramIndex.find(id);
    if (p == nullptr)
        return kResultFalse;
    const std::optional<float> v = storedFromNormalized(*p, normalized);
    if (!v)
        return kResultOk;
    const float previous = p->get();
    if (!p->store(*v) || *v == previous)
        return kResultOk;
    try {
        plugin.postParameterChange(id);
    } catch (...) {
        // The effect would never hear of the value: keep the old one.
        p->store(previous);
        return kResultFalse;
    }
    return kResultOk;
}

// Main thread. Keeps the handler and, when it offers it, its second interface.
template <class T>
tresult PLUGIN_API Plugin<T>::setComponentHandler(IComponentHandler* handler)
{
    if (handler == componentHandler)
        return kResultOk;
    if (componentHandler != nullptr)
        componentHandler->release();
    componentHandler = handler;
    if (componentHandler != nullptr)
        componentHandler->addRef();
    if (componentHandler2 != nullptr)
        componentHandler2->release();
    componentHandler2 = nullptr;
    if (handler != nullptr) {
        void* second = nullptr;
        if (handler->queryInterface(IComponentHandler2::iid, &second) == kResultOk)
            componentHandler2 = static_cast<IComponentHandler2*>(second);
    }
    return kResultOk;
}

// The effect's thread (the audio thread: compressor and stereo utility report
// latency from parameterChanged). Tells the host once per change.
template <class T>
void Plugin<T>::setLatency(std::uint32_t samples)
{
    if (latency.exchange(samples, std::memory_order_relaxed) == samples)
        return;
    if (componentHandler != nullptr)
        componentHandler->restartComponent(Steinberg::Vst::kLatencyChanged);
}

// The host's thread, whenever it asks: the effect's tail for its current
// settings, as kiv::reportedTail rounds it (kInfiniteTail when it may ring for
// ever). VST3 has no notice for a new tail (a latency restart would make the
// host deactivate us, which clears the effect mid-playback), so the host
// learns of one the next time it asks.
template <class T>
uint32 PLUGIN_API Plugin<T>::getTailSamples()
{
    static_assert(infiniteTail == Steinberg::Vst::kInfiniteTail);
    return reportedTail(tailOf(plugin));
}

// The effect's thread. Reports a value the effect changed itself.
template <class T>
void Plugin<T>::updateParameter(const Parameter& parameter)
{
    if (componentHandler == nullptr)
        return;
    const double normalized = normalizedFromStored(parameter, parameter.get());
    componentHandler->beginEdit(parameter.id);
    componentHandler->performEdit(parameter.id, normalized);
    componentHandler->endEdit(parameter.id);
}

// The effect's thread.
template <class T>
void Plugin<T>::touchParameter(std::uint32_t id)
{
    if (componentHandler == nullptr)
        return;
    componentHandler->beginEdit(id);
    componentHandler->endEdit(id);
}

// The effect's thread.
template <class T>
void Plugin<T>::markDirty()
{
    if (componentHandler2 != nullptr)
        componentHandler2->setDirty(true);
}

// The host's user-interface thread, while the audio thread may be measuring:
// the effect reads and restarts its measurement in one atomic exchange.
template <class T>
double PLUGIN_API Plugin<T>::getGainReductionValueInDb()
{
    if constexpr (OffersGainReduction<T>) {
        try {
            return static_cast<double>(plugin.gainReductionDb());
        } catch (...) {
            return 0.0;
        }
    } else {
        return 0.0;
    }
}

// Main thread.
template <class T>
tresult PLUGIN_API Plugin<T>::connect(IConnectionPoint* other)
{
    if (other == nullptr)
        return kInvalidArgument;
    if (peer != nullptr)
        return kResultFalse;
    peer = other;
    peer->addRef();
    return kResultOk;
}

// Main thread.
template <class T>
tresult PLUGIN_API Plugin<T>::disconnect(IConnectionPoint* other)
{
    if (peer == nullptr || other != peer)
        return kResultFalse;
    peer->release();
    peer = nullptr;
    return kResultOk;
}

// Main thread. Passes the "Text" of a "TextMessage" to receiveText.
template <class T>
tresult PLUGIN_API Plugin<T>::notify(IMessage* message)
{
    if (message == nullptr)
        return kInvalidArgument;
    try {
        const char* id = message->getMessageID();
        if (id == nullptr || std::strcmp(id, "TextMessage") != 0)
            return kResultFalse;
        Steinberg::Vst::IAttributeList* attributes = message->getAttributes();
        if (attributes == nullptr)
            return kResultFalse;
        TChar text[256] = {};
        if (attributes->getString("Text", text, sizeof text) != kResultOk)
            return kResultFalse;
        // A host may fill the whole buffer without a terminator.
        text[255] = 0;
        char utf8[255 * 3 + 1];
        toUtf8(text, utf8, sizeof utf8);
        return receiveText(utf8);
    } catch (...) {
        return kResultFalse;
    }
}

} // namespace kiv::vst3
