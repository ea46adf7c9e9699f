// An effect that lists one parameter id twice is refused when the host
// creates an instance: init fails and nothing escapes the C ABI.
#include <cstdint>

#include <gtest/gtest.h>

#include "kiv/AudioBus.h"
#include "kiv/Parameter.h"
#include "kiv/PluginBase.h"
#include "kiv/clap/Entry.h"
#include "tests/hosts/clap/ClapHost.h"

namespace {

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
const clap_plugin_entry sharedIdsEntry = kiv::clap::makeEntry<SharedIds, sharedIdsInfo>();

TEST(DuplicateIds, InstanceCreationFails)
{
    kivtest::ClapHost host;
    ASSERT_TRUE(host.attach(sharedIdsEntry));
    EXPECT_FALSE(host.create());
}

} // namespace
