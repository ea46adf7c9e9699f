/*
 * Loads a plug-in the way SDK-based hosts do, handling both a single-object plug-in and one with a
 * separate controller. The constructor creates the component and initialises it through
 * IPluginBase, then takes the processor, finds or creates the controller, connects separate
 * objects and hands the component state to the controller. Each interface member holds exactly one
 * reference from ask() or the factory. unload() disconnects, terminates the controller before the
 * component, releases everything and nulls the pointers, so a second call finds nothing left to
 * do. Any failure in the constructor unloads what was acquired and rethrows.
 */
#include "tests/hosts/vst3/HostedPlugin.h"

#include <stdexcept>
#include <string>

#include "tests/hosts/vst3/Results.h"
#include "tests/hosts/vst3/Streams.h"

namespace vst3host {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {
// The interface I of `object`, with a reference, or null.
template <class I>
I* ask(FUnknown* object)
{
    // A successful queryInterface adds a reference, which the caller owns and gives back through
    // drop().
    void* p = nullptr;
    if (object == nullptr || object->queryInterface(I::iid, &p) != kResultOk)
        return nullptr;
    return static_cast<I*>(p);
}

// drop() nulls the pointer after releasing it, so unload() can run again from the destructor
// without releasing twice.
template <class I>
void drop(I*& p)
{
    if (p != nullptr)
        p->release();
    p = nullptr;
}
} // namespace

HostedPlugin::HostedPlugin(const Module& module, FUnknown* context)
{
    try {
        const PClassInfo info = module.classInfo();
        void* object = nullptr;
        if (module.factory()->createInstance(info.cid, IComponent::iid, &object) != kResultOk || object == nullptr)
            throw std::runtime_error("the factory does not create the class as an IComponent");
        component = static_cast<IComponent*>(object);
        base = ask<IPluginBase>(component);
        if (base == nullptr)
            throw std::runtime_error("the component does not answer IPluginBase");
        const tresult initializing = base->initialize(context);
        if (initializing != kResultOk)
            throw std::runtime_error("initialize through IPluginBase answers " + resultName(initializing));
        // The flag is set only after initialize succeeds, so unload() terminates only a component
        // that was initialised.
        initialized = true;
        processor = ask<IAudioProcessor>(component);
        if (processor == nullptr)
            throw std::runtime_error("the component does not answer IAudioProcessor");
        findController(module, context);
        connect();
        MemoryStream state;
        const tresult saving = component->getState(&state);
        if (saving != kResultOk)
            throw std::runtime_error("the component's getState answers " + resultName(saving));
        // getState leaves the stream at its end, so it is rewound before setComponentState reads
        // from the start.
        state.seek(0, IBStream::kIBSeekSet, nullptr);
        // The result is kept rather than thrown, so a test can check what the controller answered.
        componentStateResult = controller->setComponentState(&state);
    } catch (...) {
        // The destructor does not run when a constructor throws, so unload() releases whatever was
        // acquired before the failing step.
        unload();
        throw;
    }
}

HostedPlugin::~HostedPlugin() { unload(); }

void HostedPlugin::findController(const Module& module, FUnknown* context)
{
    TUID cid{};
    controllerClassResult = component->getControllerClassId(cid);
    // When the component answers IEditController it is a single object, and controllerBase stays
    // null, so separateController() is false.
    controller = ask<IEditController>(component);
    if (controller != nullptr)
        return;
    if (controllerClassResult != kResultOk)
        throw std::runtime_error("no controller: the component does not answer IEditController and "
                                 "getControllerClassId answers " +
                                 resultName(controllerClassResult));
    void* object = nullptr;
    if (module.factory()->createInstance(cid, IEditController::iid, &object) != kResultOk || object == nullptr)
        throw std::runtime_error("the factory does not create the controller class");
    controller = static_cast<IEditController*>(object);
    // The controller's IPluginBase is held locally until initialize succeeds. On failure it is
    // released here, and controllerBase stays null so unload() never terminates it; `controller`
    // is already set and is released by unload().
    IPluginBase* candidate = ask<IPluginBase>(controller);
    if (candidate == nullptr)
        throw std::runtime_error("the separate controller does not answer IPluginBase");
    const tresult initializing = candidate->initialize(context);
    if (initializing != kResultOk) {
        candidate->release();
        throw std::runtime_error("initializing the separate controller answers " + resultName(initializing));
    }
    controllerBase = candidate;
}

void HostedPlugin::connect()
{
    if (!separateController())
        return;
    componentPoint = ask<IConnectionPoint>(component);
    controllerPoint = ask<IConnectionPoint>(controller);
    // Both points are stored even when only one exists, so unload() drops whichever was obtained,
    // but they are connected only as a pair.
    if (componentPoint != nullptr && controllerPoint != nullptr) {
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
    }
}

int HostedPlugin::inputBuses() const { return component->getBusCount(kAudio, kInput); }
int HostedPlugin::outputBuses() const { return component->getBusCount(kAudio, kOutput); }

tresult HostedPlugin::unload()
{
    // Disconnection comes before either side is terminated, in both directions, mirroring
    // connect().
    if (componentPoint != nullptr && controllerPoint != nullptr) {
        componentPoint->disconnect(controllerPoint);
        controllerPoint->disconnect(componentPoint);
    }
    drop(componentPoint);
    drop(controllerPoint);
    if (controllerBase != nullptr)
        controllerBase->terminate();
    drop(controllerBase);
    tresult result = kResultOk;
    // The result stays kResultOk when the component was never initialised, for example after a
    // failed initialize.
    if (initialized)
        result = base->terminate();
    initialized = false;
    drop(controller);
    drop(processor);
    drop(base);
    drop(component);
    return result;
}

} // namespace vst3host
