#pragma once
// kiv::vst3::Plugin<T> turns an effect class T into a VST3 plug-in. One object
// is the host's component, audio processor, edit controller, MIDI mapping and
// process-context requirements at once (and the gain-reduction source of an
// effect that measures it); it owns the effect and is the effect's kiv::IHost.
//
// The class is split by concern:
//   Plugin.h            the class, creation, interface lookup, reference counting
//   PluginComponent.h   lifecycle, buses, processing set-up, component state
//   PluginController.h  parameters and texts, handler, kiv::IHost side, messages
//   PluginProcess.h     the audio block
//
// No exception leaves a host call: each method that can fail inside catches
// and answers with its interface's failure result.

#include <atomic>
#include <cstdint>
#include <string>

#include <boost/container/static_vector.hpp>

#include <base/source/fobject.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pslextensions/ipslgainreduction.h>

#include "kiv/EffectTraits.h"
#include "kiv/ParameterIndex.h"
#include "kiv/PluginInfo.h"
#include "kiv/State.h"
#include "kiv/Tail.h"
#include "kiv/Transport.h"
#include "kiv/vst3/Bus.h"

namespace kiv::vst3 {

using Steinberg::FIDString;
using Steinberg::FUnknown;
using Steinberg::IBStream;
using Steinberg::int16;
using Steinberg::int32;
using Steinberg::kInvalidArgument;
using Steinberg::kNoInterface;
using Steinberg::kNotImplemented;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::TBool;
using Steinberg::tresult;
using Steinberg::TUID;
using Steinberg::uint32;
using Steinberg::Vst::BusDirection;
using Steinberg::Vst::BusInfo;
using Steinberg::Vst::CtrlNumber;
using Steinberg::Vst::IComponentHandler;
using Steinberg::Vst::IComponentHandler2;
using Steinberg::Vst::IConnectionPoint;
using Steinberg::Vst::IMessage;
using Steinberg::Vst::IoMode;
using Steinberg::Vst::KnobMode;
using Steinberg::Vst::MediaType;
using Steinberg::Vst::ParameterInfo;
using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParamValue;
using Steinberg::Vst::ProcessData;
using Steinberg::Vst::ProcessSetup;
using Steinberg::Vst::RoutingInfo;
using Steinberg::Vst::SpeakerArrangement;
using Steinberg::Vst::String128;
using Steinberg::Vst::TChar;

namespace detail {

// IComponent and IEditController declare setState and getState with the same
// signatures; these two layers give each interface its own bodies.
class ComponentStateLayer : public Steinberg::Vst::IComponent {
public:
    tresult PLUGIN_API setState(IBStream* state) final { return loadComponentState(state); }
    tresult PLUGIN_API getState(IBStream* state) final { return saveComponentState(state); }

protected:
    virtual tresult loadComponentState(IBStream* state) = 0;
    virtual tresult saveComponentState(IBStream* state) = 0;
};

class ControllerStateLayer : public Steinberg::Vst::IEditController {
public:
    // Main thread. The component state is the only state.
    tresult PLUGIN_API setState(IBStream*) final { return kNotImplemented; }
    tresult PLUGIN_API getState(IBStream*) final { return kNotImplemented; }
};

} // namespace detail

template <class T>
class Plugin : public Steinberg::FObject,
               public IConnectionPoint,
               public detail::ControllerStateLayer,
               public Steinberg::Vst::IEditController2,
               public Steinberg::Vst::IMidiMapping,
               public detail::ComponentStateLayer,
               public Steinberg::Vst::IAudioProcessor,
               public Steinberg::Vst::IProcessContextRequirements,
               public kiv::IHost,
               public Presonus::IGainReductionInfo {
    static_assert(kiv::Effect<T>, "an effect derives from kiv::PluginBase, is constructible from kiv::IHost& "
                                  "and has setSampleRate, reset, parameterChanged and process for float and double");
    static_assert(inputBusCount<T> > 0 && outputBusCount<T> > 0, "an effect has at least one input and one output bus");

public:
    static constexpr std::size_t inputCount = inputBusCount<T>;
    static constexpr std::size_t outputCount = outputBusCount<T>;

    // The factory's create function (main thread): a new object holding one
    // reference, as its IAudioProcessor; null when the effect cannot be built.
    template <const PluginInfo& Info>
    static FUnknown* createInstance(void* context) noexcept;

    // The parameters' values at construction are their defaults.
    explicit Plugin(std::uint32_t chunkId) : chunkId(chunkId), plugin(static_cast<kiv::IHost&>(*this))
    {
        recordDefaults(plugin.params);
    }
    ~Plugin() override = default;

    // FUnknown, any thread.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }

    // FObject run-time type information, any thread.
    Steinberg::FClassID isA() const override { return "Plugin"; }
    bool isA(Steinberg::FClassID name) const override { return isTypeOf(name, false); }
    bool isTypeOf(Steinberg::FClassID name, bool askBaseClass = true) const override
    {
        return classIDsEqual(name, "Plugin") || (askBaseClass && classIDsEqual(name, "FObject"));
    }
    bool isEqualInstance(FUnknown* other) override { return other == static_cast<FObject*>(this); }
    void PLUGIN_API update(FUnknown*, int32) override {}
    void updateDone(int32) override {}

    // IPluginBase (both the component's and the controller's), main thread.
    tresult PLUGIN_API initialize(FUnknown* context) override;
    tresult PLUGIN_API terminate() override;

    // IComponent, main thread.
    tresult PLUGIN_API getControllerClassId(TUID) override { return kNotImplemented; }
    tresult PLUGIN_API setIoMode(IoMode) override { return kNotImplemented; }
    int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override;
    tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info) override;
    tresult PLUGIN_API getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult PLUGIN_API setActive(TBool state) override;

    // IAudioProcessor, main thread (process: audio thread).
    tresult PLUGIN_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                          int32 numOuts) override;
    tresult PLUGIN_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 PLUGIN_API getLatencySamples() override { return latency.load(std::memory_order_relaxed); }
    tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(TBool) override { return kNotImplemented; }
    tresult PLUGIN_API process(ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override;

    // IProcessContextRequirements, main thread: transport state, tempo,
    // musical position and continuous time.
    uint32 PLUGIN_API getProcessContextRequirements() override
    {
        using Requirements = Steinberg::Vst::IProcessContextRequirements;
        return Requirements::kNeedTransportState | Requirements::kNeedTempo | Requirements::kNeedProjectTimeMusic |
               Requirements::kNeedContinousTimeSamples;
    }

    // kiv::IHost, called by the effect on the thread it runs on (setLatency:
    // the audio thread, from parameterChanged).
    void setLatency(std::uint32_t samples) override;
    void updateParameter(const Parameter& parameter) override;
    kiv::Transport getTransport() override { return transport; }
    void touchParameter(std::uint32_t id) override;
    void markDirty() override;

    // Presonus::IGainReductionInfo, the host's user-interface thread.
    double PLUGIN_API getGainReductionValueInDb() override;

    // Text from a connected peer's "TextMessage", as zero-terminated UTF-8 (main thread).
    virtual tresult receiveText(const char*) { return kResultOk; }

    // IConnectionPoint, main thread; only reachable through a direct reference.
    tresult PLUGIN_API connect(IConnectionPoint* other) override;
    tresult PLUGIN_API disconnect(IConnectionPoint* other) override;
    tresult PLUGIN_API notify(IMessage* message) override;

    // IEditController, main thread.
    tresult PLUGIN_API setComponentState(IBStream*) override { return kNotImplemented; }
    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(plugin.params.size()); }
    tresult PLUGIN_API getParameterInfo(int32 index, ParameterInfo& info) override;
    tresult PLUGIN_API getParamStringByValue(ParamID id, ParamValue normalized, String128 text) override;
    tresult PLUGIN_API getParamValueByString(ParamID id, TChar* text, ParamValue& normalized) override;
    ParamValue PLUGIN_API normalizedParamToPlain(ParamID id, ParamValue normalized) override;
    ParamValue PLUGIN_API plainParamToNormalized(ParamID id, ParamValue plain) override;
    ParamValue PLUGIN_API getParamNormalized(ParamID id) override;
    tresult PLUGIN_API setParamNormalized(ParamID id, ParamValue normalized) override;
    tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override;
    Steinberg::IPlugView* PLUGIN_API createView(FIDString) override { return nullptr; }

    // IEditController2, main thread.
    tresult PLUGIN_API setKnobMode(KnobMode) override { return kResultOk; }
    tresult PLUGIN_API openHelp(TBool) override { return kResultFalse; }
    tresult PLUGIN_API openAboutBox(TBool) override { return kResultFalse; }

    // IMidiMapping, main thread: no controller is mapped to a parameter.
    tresult PLUGIN_API getMidiControllerAssignment(int32, int16, CtrlNumber, ParamID&) override
    {
        return kResultFalse;
    }

protected:
    // IComponent::setState and getState, main thread.
    tresult loadComponentState(IBStream* stream) override;
    tresult saveComponentState(IBStream* stream) override;

private:
    // Declares the buses, indexes the parameters and makes every parameter
    // pending, so the first block calls parameterChanged for each (main thread).
    void initBuses();

    template <class Sample>
    void processBlock(ProcessData& data);
    void applyParameterChanges(ProcessData& data);
    void takeEvents(ProcessData& data);
    void takeTransport(const ProcessData& data) noexcept;
    bool busesUsable(const ProcessData& data) const noexcept;

    boost::container::static_vector<Bus, inputCount> inputBuses;
    boost::container::static_vector<Bus, outputCount> outputBuses;
    FUnknown* hostContext = nullptr;
    bool initialized = false;
    IConnectionPoint* peer = nullptr;
    ParameterIndex paramIndex;
    IComponentHandler* componentHandler = nullptr;
    IComponentHandler2* componentHandler2 = nullptr;
    // Written on the audio thread (setLatency from parameterChanged), read on the main thread.
    std::atomic<std::uint32_t> latency{0};
    kiv::Transport transport;
    const std::uint32_t chunkId;

public:
    T plugin;
};

template <class T>
template <const PluginInfo& Info>
FUnknown* Plugin<T>::createInstance(void*) noexcept
{
    Plugin* object = nullptr;
    try {
        object = new Plugin(Info.id);
        object->initBuses();
        return static_cast<Steinberg::Vst::IAudioProcessor*>(object);
    } catch (...) {
        // An effect constructor that throws has already had its allocation freed.
        if (object != nullptr)
            object->release();
        return nullptr;
    }
}

template <class T>
void Plugin<T>::initBuses()
{
    for (const char* name : inputBusNames<T>())
        inputBuses.push_back(Bus{name, std::char_traits<char>::length(name), true});
    for (const char* name : outputBusNames<T>())
        outputBuses.push_back(Bus{name, std::char_traits<char>::length(name), true});
    paramIndex = ParameterIndex(plugin.params);
    postAllParameters(plugin);
}

template <class T>
tresult PLUGIN_API Plugin<T>::queryInterface(const TUID iid, void** obj)
{
    using namespace Steinberg::Vst;
    using Steinberg::FUnknownPrivate::iidEqual;
    if (obj == nullptr)
        return kInvalidArgument;
    auto give = [&](auto* sub) {
        addRef();
        *obj = sub;
        return kResultOk;
    };
    if (iidEqual(iid, IConnectionPoint::iid)) {
        *obj = nullptr;
        return kNoInterface;
    }
    if (iidEqual(iid, IEditController::iid))
        return give(static_cast<IEditController*>(this));
    if (iidEqual(iid, IEditController2::iid))
        return give(static_cast<IEditController2*>(this));
    if (iidEqual(iid, IComponent::iid))
        return give(static_cast<IComponent*>(this));
    // IComponent and IEditController both derive from IPluginBase; hosts built
    // on the SDK's hosting code ask for it to call initialize and terminate.
    // It is the component's, and this object's one initialize refuses a second
    // call whichever interface it comes through.
    if (iidEqual(iid, Steinberg::IPluginBase::iid))
        return give(static_cast<Steinberg::IPluginBase*>(static_cast<IComponent*>(this)));
    if (iidEqual(iid, IAudioProcessor::iid))
        return give(static_cast<IAudioProcessor*>(this));
    if (iidEqual(iid, IMidiMapping::iid))
        return give(static_cast<IMidiMapping*>(this));
    if (iidEqual(iid, IProcessContextRequirements::iid))
        return give(static_cast<IProcessContextRequirements*>(this));
    if constexpr (OffersGainReduction<T>)
        if (iidEqual(iid, Presonus::IGainReductionInfo::iid))
            return give(static_cast<Presonus::IGainReductionInfo*>(this));
    return FObject::queryInterface(iid, obj);
}

} // namespace kiv::vst3

#include "kiv/vst3/PluginComponent.h"
#include "kiv/vst3/PluginController.h"
#include "kiv/vst3/PluginProcess.h"
