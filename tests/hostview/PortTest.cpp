// Every deliverable's CLAP audio ports carry the names of its VST3 buses, so
// a host shows the same inputs and outputs in both standards.

#include <gtest/gtest.h>

#include <string>

#include <pluginterfaces/vst/ivstcomponent.h>

#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/hostview/Players.h"
#include "tests/support/Bundles.h"

namespace hostview {
namespace {

// One test per deliverable name.
class Ports : public testing::TestWithParam<std::string> {};

TEST_P(Ports, ClapPortsAreNamedAsTheVst3Buses)
{
    kivtest::ClapHost clap;
    ASSERT_TRUE(clap.load(kivtest::clapPath(GetParam())));
    ASSERT_TRUE(clap.create());
    // The VST3 instance is created but not initialised here, since only bus counts and names are
    // read.
    vst3host::Module module(kivtest::vst3Path(GetParam()));
    const std::unique_ptr<vst3host::Instance> vst3 = module.createInstance();

    for (const bool input : {true, false}) {
        const Steinberg::Vst::BusDirection direction = input ? Steinberg::Vst::kInput : Steinberg::Vst::kOutput;
        const Steinberg::int32 buses = vst3->component->getBusCount(Steinberg::Vst::kAudio, direction);
        // The counts must agree in each direction before any names are compared, so that a CLAP
        // port index and a VST3 bus index refer to the same bus.
        ASSERT_EQ(clap.portCount(input), static_cast<std::uint32_t>(buses));
        for (Steinberg::int32 index = 0; index < buses; ++index) {
            Steinberg::Vst::BusInfo bus{};
            ASSERT_EQ(vst3->component->getBusInfo(Steinberg::Vst::kAudio, direction, index, bus), Steinberg::kResultOk);
            const std::optional<clap_audio_port_info> port = clap.portInfo(static_cast<std::uint32_t>(index), input);
            ASSERT_TRUE(port);
            // The UTF-16 bus name is narrowed before the comparison. An empty name fails even when
            // both sides agree on it.
            const std::string name = vst3host::narrow(bus.name);
            EXPECT_FALSE(name.empty());
            EXPECT_EQ(std::string(port->name), name) << (input ? "input " : "output ") << index;
        }
    }
}

// Each test is named after the deliverable itself.
INSTANTIATE_TEST_SUITE_P(Deliverables, Ports, testing::ValuesIn(deliverables()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace hostview
