// The audio thread never allocates: process and flush while active are run
// with every operator new of the process counted (the plug-in library's calls
// bind to these replacements too).

#include <gtest/gtest.h>

#include "Plugins.h"
#include "tests/support/AllocationCount.h"

namespace kivtest {
namespace {

// Control case: creating the plug-in does allocate, so a zero in the next test means that nothing
// was allocated, not that counting missed it.
TEST(Allocation, CountingSeesThePlugInsAllocations)
{
    ClapHost host;
    ASSERT_TRUE(host.load(clapPath("kivTestEffect")));
    EXPECT_GT(allocationsDuring([&] { ASSERT_TRUE(host.create()); }), 0);
}

TEST(Allocation, NoneInProcessOrFlush)
{
    ClapHost host;
    ASSERT_TRUE(host.load(clapPath("kivTestEffect")));
    ASSERT_TRUE(host.create());
    ASSERT_TRUE(host.activate(48000.0));
    const clap_plugin* plugin = host.plugin();
    const auto* params = host.params();
    // Copied out before the counted span, so the modulation events can carry its cookie.
    const clap_param_info cutoff = *host.paramInfoById(id::cutoff);

    EventList events;
    // 64 timestamps, each with gain and cutoff changes, a note-on and two MIDI messages, make a
    // busy block.
    for (std::uint32_t t = 0; t < 64; ++t) {
        events.paramValue(id::gain, -0.1 * t).paramMod(id::cutoff, 0.01 * t, cutoff.cookie);
        events.note(CLAP_EVENT_NOTE_ON, t, 60, 0.5).midi(t, 0xe0, 0, 64).midi(t, 0xb0, 1, 10);
    }
    const clap_event_transport transport =
        makeTransport(CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                          CLAP_TRANSPORT_HAS_SECONDS_TIMELINE,
                      120.0, 4.0, 2.0);
    Audio in = stereoPorts(1, 256, 0.25f), out = stereoPorts(1, 256);
    const EventList none;
    // The measurement is repeated once for each value posted on id::probe.
    for (double probe : {probe::pass, probe::changes, probe::transport, probe::events}) {
        SCOPED_TRACE(probe);
        EventList probeEvent;
        probeEvent.paramValue(id::probe, probe);
        // Restoring the saved state marks every id pending again, so the first counted process has
        // one value per id to send out, as checked below.
        ASSERT_TRUE(host.loadState(*host.saveState())); // every id pending again
        OutputEvents first, second, flushed;
        PreparedBlock dispatching(in, out, probeEvent, first, &transport, 256);
        PreparedBlock busy(in, out, events, second, &transport, 256);
        // Any operator new during the two blocks, the flush and the repeated block adds to the
        // count.
        const long made = allocationsDuring([&] {
            plugin->process(plugin, dispatching.get());
            plugin->process(plugin, busy.get());
            params->flush(plugin, events.clap(), flushed.clap());
            plugin->process(plugin, dispatching.get());
        });
        EXPECT_EQ(made, 0);
        EXPECT_EQ(first.values.size(), allIds.size());
    }
}

} // namespace
} // namespace kivtest
