/*
 * Drives a plug-in whose component is also its processor and controller. The constructor takes
 * over a component reference and queries both other interfaces from it, each adding one reference.
 * The `initialized` and `active` flags change only on successful calls, so releaseAll() undoes
 * just what is in effect: deactivate, terminate, then release all three. prepare() runs the host
 * set-up order, and the parameter and state helpers turn the plug-in's strings and streams into
 * plain values, throwing or returning nullopt on failure.
 */
#include "tests/hosts/vst3/Instance.h"

#include <stdexcept>

#include <pluginterfaces/vst/vstspeaker.h>

#include "tests/hosts/vst3/Streams.h"

namespace vst3host {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Only the low byte of each UTF-16 unit is kept, so a unit above 0xFF loses its high bits. A null
// pointer gives an empty string.
std::string narrow(const TChar* text)
{
    std::string s;
    for (; text != nullptr && *text != 0; ++text)
        s.push_back(static_cast<char>(*text));
    return s;
}

// Going through unsigned char makes bytes of 0x80 and above become units 0x80 to 0xFF rather than
// sign-extended values.
std::u16string widen(const std::string& text)
{
    std::u16string s;
    for (char c : text)
        s.push_back(static_cast<unsigned char>(c));
    return s;
}

Instance::Instance(IComponent* component) : component(component)
{
    void* p = nullptr;
    if (component->queryInterface(IAudioProcessor::iid, &p) == kResultOk)
        processor = static_cast<IAudioProcessor*>(p);
    p = nullptr;
    if (component->queryInterface(IEditController::iid, &p) == kResultOk)
        controller = static_cast<IEditController*>(p);
    // The destructor will not run if this constructor throws, so releaseAll() gives back the
    // component reference taken over and any interface already obtained.
    if (processor == nullptr || controller == nullptr) {
        releaseAll();
        throw std::runtime_error("instance lacks IAudioProcessor or IEditController");
    }
}

Instance::~Instance() { releaseAll(); }

void Instance::releaseAll()
{
    // Deactivation comes before termination, the reverse of prepare().
    if (active && component != nullptr)
        component->setActive(false);
    active = false;
    if (initialized && component != nullptr)
        component->terminate();
    initialized = false;
    if (controller != nullptr)
        controller->release();
    if (processor != nullptr)
        processor->release();
    if (component != nullptr)
        component->release();
    controller = nullptr;
    processor = nullptr;
    component = nullptr;
}

tresult Instance::initialize(FUnknown* context)
{
    const tresult r = component->initialize(context);
    if (r == kResultOk)
        initialized = true;
    return r;
}

tresult Instance::terminate()
{
    // The flag is cleared before the call, so releaseAll() will not terminate again even if this
    // call fails.
    initialized = false;
    return component->terminate();
}

tresult Instance::setupProcessing(double sampleRate, int32 sampleSize, int32 maxBlock)
{
    // The aggregate follows ProcessSetup's field order: processMode, symbolicSampleSize,
    // maxSamplesPerBlock, sampleRate.
    ProcessSetup setup{kRealtime, sampleSize, maxBlock, sampleRate};
    return processor->setupProcessing(setup);
}

tresult Instance::setActive(bool state)
{
    const tresult r = component->setActive(state);
    // `active` changes only on success, so if setActive(false) fails the instance still counts as
    // active and releaseAll() tries again.
    if (r == kResultOk)
        active = state;
    return r;
}

int Instance::inputBuses() const { return component->getBusCount(kAudio, kInput); }
int Instance::outputBuses() const { return component->getBusCount(kAudio, kOutput); }

void Instance::prepare(const Setup& setup)
{
    if (initialize() != kResultOk)
        throw std::runtime_error("initialize failed");
    if (controller->setComponentHandler(setup.handler) != kResultOk)
        throw std::runtime_error("setComponentHandler failed");
    // Each bus gets one stereo arrangement, with the bus counts the component reports.
    std::vector<SpeakerArrangement> ins(inputBuses(), SpeakerArr::kStereo);
    std::vector<SpeakerArrangement> outs(outputBuses(), SpeakerArr::kStereo);
    if (processor->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                      static_cast<int32>(outs.size())) != kResultOk)
        throw std::runtime_error("setBusArrangements failed");
    if (setupProcessing(setup.sampleRate, setup.sampleSize, setup.maxBlock) != kResultOk)
        throw std::runtime_error("setupProcessing failed");
    if (setActive(true) != kResultOk)
        throw std::runtime_error("setActive failed");
}

ParameterInfo Instance::parameterInfo(int32 index) const
{
    ParameterInfo info{};
    if (controller->getParameterInfo(index, info) != kResultOk)
        throw std::runtime_error("getParameterInfo failed");
    return info;
}

std::string Instance::text(ParamID id, double normalized) const
{
    String128 text{};
    if (controller->getParamStringByValue(id, normalized, text) != kResultOk)
        throw std::runtime_error("getParamStringByValue failed");
    return narrow(text);
}

std::optional<double> Instance::valueOf(ParamID id, const std::string& text) const
{
    std::u16string wide = widen(text);
    ParamValue value = -12345.0;
    // std::u16string keeps a terminator after its data, so the plug-in reads a terminated string;
    // the cast is needed only because TChar and char16_t are distinct types.
    if (controller->getParamValueByString(id, reinterpret_cast<TChar*>(wide.data()), value) != kResultOk)
        return std::nullopt;
    return value;
}

tresult Instance::setNormalized(ParamID id, double normalized)
{
    return controller->setParamNormalized(id, normalized);
}

double Instance::normalized(ParamID id) const { return controller->getParamNormalized(id); }

std::optional<std::vector<std::uint8_t>> Instance::saveState() const
{
    MemoryStream stream;
    if (component->getState(&stream) != kResultOk)
        return std::nullopt;
    // The bytes returned are those the component wrote into the memory stream.
    return stream.bytes;
}

tresult Instance::loadState(const std::vector<std::uint8_t>& bytes)
{
    MemoryStream stream(bytes);
    return component->setState(&stream);
}

} // namespace vst3host
