// An effect that lists one parameter id twice is refused when the host
// creates an instance: the factory answers with an error and no object.
#include <cstdint>

#include <gtest/gtest.h>

#include "kiv/AudioBus.h"
#include "kiv/Parameter.h"
#include "kiv/PluginBase.h"
#include "kiv/vst3/Entry.h"
#include "tests/hosts/vst3/Vst3Host.h"

namespace {

// An effect whose two parameters share id 3; the rest of it does nothing, so the repeated id is
// the only reason to refuse it.
class SharedIds : public kiv::PluginBase {
public:
    explicit SharedIds(kiv::IHost& host) : kiv::PluginBase(host) { params = {&first, &second}; }
    void setSampleRate(std::int32_t) {}
    void reset() {}
    void parameterChanged(std::uint32_t) {}
    template <class Sample>
    void process(const kiv::AudioBus<Sample>*, kiv::AudioBus<Sample>*, std::uint32_t)
    {
    }

    kiv::ParameterLinear first{3, "First", "", 0.0f, 1.0f, 0.0f, 1};
    kiv::ParameterLinear second{3, "Second", "", 0.0f, 1.0f, 0.0f, 1};
};

constexpr kiv::PluginInfo sharedIdsInfo{"kivSharedIds", "kivSharedIds", 0x6b697605};

Steinberg::IPluginFactory* PLUGIN_API sharedIdsFactory()
{
    return kiv::vst3::getPluginFactory<SharedIds, sharedIdsInfo>();
}

TEST(DuplicateIds, InstanceCreationFails)
{
    vst3host::Module module(&sharedIdsFactory);
    const Steinberg::PClassInfo info = module.classInfo();
    void* object = nullptr;
    // The raw factory call must fail and leave the out pointer null.
    EXPECT_NE(module.factory()->createInstance(info.cid, Steinberg::Vst::IComponent::iid, &object),
              Steinberg::kResultOk);
    EXPECT_EQ(object, nullptr);
    // The host wrapper reports the same refusal as an exception.
    EXPECT_THROW(module.createInstance(), std::runtime_error);
}

} // namespace
