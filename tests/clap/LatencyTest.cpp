// Activation and latency through kivTestEffect, whose "Latency" parameter sets
// the latency it reports from parameterChanged.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Plugins.h"

namespace kivtest {
namespace {

// The rate the effect got, read back through the seconds timeline: one second
// of song position is `rate` samples.
float rateSeenByEffect(ClapHost& host)
{
    // Switches the probe to transport mode. The block then runs with a seconds-timeline transport,
    // and the value that the probe writes at left-channel sample 4 is returned.
    EventList events;
    events.paramValue(id::probe, probe::transport);
    const clap_event_transport t = makeTransport(CLAP_TRANSPORT_HAS_SECONDS_TIMELINE, 0.0, 0.0, 1.0);
    host.processBlock(8, events, &t);
    return host.lastOutputs[0].channels[0][4];
}

TEST(Activate, RoundsTheRateHalfAwayFromZero)
{
    // 44100.5 rounds up to 44101 and 48000.4 rounds down to 48000. The limits 1 and 768000 are
    // accepted unchanged.
    const std::pair<double, float> cases[] = {{44100.5, 44101.0f}, {48000.4, 48000.0f}, {1.0, 1.0f},
                                              {768000.0, 768000.0f}, {96000.0, 96000.0f}};
    for (const auto& [rate, expected] : cases) {
        ClapHost host;
        ASSERT_TRUE(host.load(clapPath("kivTestEffect")));
        ASSERT_TRUE(host.create());
        ASSERT_TRUE(host.activate(rate)) << rate;
        EXPECT_EQ(rateSeenByEffect(host), expected) << rate;
    }
}

TEST(Activate, RefusesRatesOutsideOneHertzTo768Kilohertz)
{
    const double inf = std::numeric_limits<double>::infinity();
    ClapHost host;
    ASSERT_TRUE(host.load(clapPath("kivTestEffect")));
    ASSERT_TRUE(host.create());
    // Calls activate directly so that refusals skip the host helper. NaN, both infinities, 0,
    // 0.999, negative rates and anything above 768000 must fail. The later activate at 48000 shows
    // that the refusals left the instance usable.
    for (double rate : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 0.0, 0.999, -48000.0, 768000.001, 1e12})
        EXPECT_FALSE(host.plugin()->activate(host.plugin(), rate, 1, 4096)) << rate;
    ASSERT_TRUE(host.activate(48000.0));
    EXPECT_EQ(rateSeenByEffect(host), 48000.0f);
}

using LatencyTest = TestEffectHost;

TEST_F(LatencyTest, ChangeRequestsARestartAndIsAnnouncedInTheNextActivate)
{
    EventList events;
    events.paramValue(id::latency, 256.0);
    host.processBlock(8, events);
    // The new latency only requests a restart. It is announced, and visible, only after the host
    // reactivates.
    EXPECT_EQ(host.calls.requestRestart, 1);
    EXPECT_EQ(host.calls.latencyChanged, 0);
    EXPECT_EQ(host.latency(), 0u); // until the host restarts us

    // Resending 256 asks for nothing more, because a restart is already pending for that value.
    host.processBlock(8, events); // the same value again
    EXPECT_EQ(host.calls.requestRestart, 1);

    host.deactivate();
    ASSERT_TRUE(host.activate(48000.0));
    EXPECT_EQ(host.calls.latencyChanged, 1);
    EXPECT_EQ(host.latency(), 256u);

    host.deactivate();
    ASSERT_TRUE(host.activate(48000.0));
    // A second reactivation with an unchanged latency announces nothing and requests nothing.
    EXPECT_EQ(host.calls.latencyChanged, 1);
    EXPECT_EQ(host.calls.requestRestart, 1);
}

TEST_F(LatencyTest, ReturningToTheAnnouncedValueNeedsNoRestart)
{
    EventList up, back;
    up.paramValue(id::latency, 100.0);
    back.paramValue(id::latency, 0.0);
    host.processBlock(8, up);
    host.processBlock(8, back);
    // Moving to 100 requests a restart. Moving back to the announced 0 before the restart does
    // not.
    EXPECT_EQ(host.calls.requestRestart, 1);
    host.deactivate();
    ASSERT_TRUE(host.activate(48000.0));
    // At reactivation the latency equals the announced value, so latencyChanged is not called.
    EXPECT_EQ(host.calls.latencyChanged, 0);
    EXPECT_EQ(host.latency(), 0u);
}

TEST(Latency, SetBeforeTheFirstActivateIsAnnouncedThere)
{
    ClapHost host;
    ASSERT_TRUE(host.load(clapPath("kivTestEffect")));
    ASSERT_TRUE(host.create());
    EventList events;
    events.paramValue(id::latency, 64.0);
    host.flush(events);
    // A latency change before any activate still requests a restart. The value is then announced
    // at the first activate.
    EXPECT_EQ(host.calls.requestRestart, 1);
    ASSERT_TRUE(host.activate(48000.0));
    EXPECT_EQ(host.calls.latencyChanged, 1);
    EXPECT_EQ(host.latency(), 64u);
}

TEST(Latency, HostWithoutTheLatencyExtensionIsNeverTold)
{
    ClapHost host(HostOptions{.latency = false});
    ASSERT_TRUE(host.load(clapPath("kivTestEffect")));
    ASSERT_TRUE(host.create());
    ASSERT_TRUE(host.activate(48000.0));
    EventList events;
    events.paramValue(id::latency, 256.0);
    host.processBlock(8, events);
    // The restart is still requested, but latencyChanged is never called and the test host's
    // latency reading stays 0.
    EXPECT_EQ(host.calls.requestRestart, 1);
    host.deactivate();
    ASSERT_TRUE(host.activate(48000.0));
    EXPECT_EQ(host.calls.latencyChanged, 0);
    EXPECT_EQ(host.latency(), 0u);
}

} // namespace
} // namespace kivtest
