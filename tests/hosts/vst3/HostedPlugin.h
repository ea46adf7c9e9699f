#pragma once
// One instance loaded the way hosts built on the SDK's hosting code load it,
// and the validator with them (Instance, by contrast, takes for granted that
// our plug-ins are one object):
//
//   1. the factory creates the class as an IComponent;
//   2. the component is asked for IPluginBase and initialised through it;
//   3. the controller is the component itself when it answers
//      IEditController; otherwise getControllerClassId names a class that the
//      factory creates and that is initialised through its own IPluginBase;
//   4. only separate objects are connected, through their IConnectionPoint;
//   5. the component's state is handed to the controller (setComponentState).
//
// unload() terminates through IPluginBase (a separate controller first, after
// disconnecting) and releases every interface; the destructor does it when
// the test did not.

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include "tests/hosts/vst3/Block.h"
#include "tests/hosts/vst3/Module.h"

namespace vst3host {

class HostedPlugin {
public:
    // Steps 1 to 5 with `context` as the host context. Throws
    // std::runtime_error naming the step that failed.
    HostedPlugin(const Module& module, Steinberg::FUnknown* context);
    ~HostedPlugin();
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    // Terminates and releases; returns what the component's terminate (through
    // IPluginBase) answered. Nothing is left to call afterwards.
    Steinberg::tresult unload();

    bool separateController() const { return controllerBase != nullptr; }
    int inputBuses() const;
    int outputBuses() const;
    template <class Sample>
    Block<Sample> block(Steinberg::int32 frames) const
    {
        return Block<Sample>(inputBuses(), outputBuses(), frames);
    }

    // What getControllerClassId answered (asked also when the component is the
    // controller) and what setComponentState answered.
    Steinberg::tresult controllerClassResult = Steinberg::kResultFalse;
    Steinberg::tresult componentStateResult = Steinberg::kResultFalse;

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::IPluginBase* base = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::IPluginBase* controllerBase = nullptr; // a separate controller's

private:
    void findController(const Module& module, Steinberg::FUnknown* context);
    void connect();
    void releaseAll();

    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    bool initialized = false;
};

} // namespace vst3host
