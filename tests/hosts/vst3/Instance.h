#pragma once
// One plug-in instance driven as a host drives it. Holds the component and the
// processor and controller the component answers for (our plug-ins are one
// object), and releases them on destruction after deactivating and
// terminating when the test left it active or initialised.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include "tests/hosts/vst3/Block.h"

namespace vst3host {

struct Setup {
    double sampleRate = 48000.0;
    Steinberg::int32 sampleSize = Steinberg::Vst::kSample32;
    Steinberg::int32 maxBlock = 1024;
    Steinberg::Vst::IComponentHandler* handler = nullptr;
};

class Instance {
public:
    // Takes over one reference to the component.
    explicit Instance(Steinberg::Vst::IComponent* component);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    // Asks the component for an interface: null when it does not offer it.
    template <class I>
    Steinberg::IPtr<I> query() const
    {
        return Steinberg::FUnknownPtr<I>(component);
    }

    // initialize, setComponentHandler, stereo arrangements on every bus,
    // setupProcessing and setActive(true); throws when a step fails.
    void prepare(const Setup& setup = {});
    Steinberg::tresult initialize(Steinberg::FUnknown* context = nullptr);
    Steinberg::tresult terminate();
    Steinberg::tresult setupProcessing(double sampleRate, Steinberg::int32 sampleSize = Steinberg::Vst::kSample32,
                                       Steinberg::int32 maxBlock = 1024);
    Steinberg::tresult setActive(bool state);

    // Bus counts as the component reports them.
    int inputBuses() const;
    int outputBuses() const;

    // A block shaped for this instance's buses.
    template <class Sample>
    Block<Sample> block(Steinberg::int32 frames) const
    {
        return Block<Sample>(inputBuses(), outputBuses(), frames);
    }
    template <class Sample>
    Steinberg::tresult process(Block<Sample>& block)
    {
        return processor->process(block.prepare());
    }
    // Processes `data` as given (after a test changed it).
    Steinberg::tresult process(Steinberg::Vst::ProcessData& data) { return processor->process(data); }

    // Parameters.
    Steinberg::Vst::ParameterInfo parameterInfo(Steinberg::int32 index) const;
    std::string text(Steinberg::Vst::ParamID id, double normalized) const; // throws on failure
    std::optional<double> valueOf(Steinberg::Vst::ParamID id, const std::string& text) const;
    Steinberg::tresult setNormalized(Steinberg::Vst::ParamID id, double normalized);
    double normalized(Steinberg::Vst::ParamID id) const;

    // Component state through a memory stream: the bytes, or nothing when
    // getState fails.
    std::optional<std::vector<std::uint8_t>> saveState() const;
    Steinberg::tresult loadState(const std::vector<std::uint8_t>& bytes);

    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;

private:
    void releaseAll();

    bool initialized = false;
    bool active = false;
};

// Narrow UTF-16 to ASCII and back, for host strings.
std::string narrow(const Steinberg::Vst::TChar* text);
std::u16string widen(const std::string& text);

} // namespace vst3host
