#pragma once
// The test plug-in libraries (clapPath("kivTestEffect"), "kivMetered",
// "kivMultiBus") and a fixture that loads one through the CLAP test host.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hosts/clap/ClapHost.h"
#include "tests/support/Bundles.h"

namespace kivtest {

// TestEffect::Plugin's parameter ids and its "Probe" list.
namespace id {
constexpr clap_id gain = 0, cutoff = 1, mix = 2, probe = 3, bypass = 4, latency = 5, wide = 300;
}
inline const std::vector<clap_id> allIds{0, 1, 2, 3, 4, 5, 300};
namespace probe {
constexpr double pass = 0, changes = 1, transport = 2, events = 3;
}

// The ids of the parameterChanged calls a block made, read from the "Changes"
// probe's output (left channel: ids in call order; right: their count).
inline std::vector<clap_id> changedIds(const Audio& outputs)
{
    const auto& left = outputs.at(0).channels.at(0);
    const auto count = static_cast<std::size_t>(outputs.at(0).channels.at(1).at(0));
    std::vector<clap_id> ids;
    for (std::size_t i = 0; i < count && i < left.size(); ++i)
        ids.push_back(static_cast<clap_id>(left[i]));
    return ids;
}

// A created and activated instance of kivTestEffect (48 kHz, processing started).
class TestEffectHost : public ::testing::Test {
protected:
    explicit TestEffectHost(HostOptions options = {}) : host(options) {}
    void SetUp() override
    {
        ASSERT_TRUE(host.load(clapPath("kivTestEffect")));
        ASSERT_TRUE(host.create());
        ASSERT_TRUE(host.activate(48000.0));
    }
    // Switches the probe and runs the first block, which reports every parameter.
    void useProbe(double mode)
    {
        EventList events;
        events.paramValue(id::probe, mode);
        host.processBlock(64, events);
    }

    ClapHost host;
};

} // namespace kivtest
