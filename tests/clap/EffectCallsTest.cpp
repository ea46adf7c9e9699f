// What an effect may ask of the CLAP adapter (report a parameter it changed
// itself, mark the state dirty), and effects that throw: nothing crosses the
// C ABI. The effect and its entry are compiled into this test.
#include <stdexcept>

#include <gtest/gtest.h>

#include "Plugins.h"
#include "kiv/clap/Entry.h"
#include "kiv/clap/LaterItems.h"

namespace kivtest {
namespace {

// Entry names of the "Fault" list. The index chosen picks what throws: 1 makes setSampleRate
// throw, 2 makes process throw and 3 makes gainReductionDb throw. Index 0 throws nothing.
const char* const faults[] = {"None", "Rate", "Process", "Meter"};

// Moving "Level" makes the effect set "Follower" to the same value itself.
// "Fault" picks an operation that throws.
class Follower : public kiv::PluginBase {
public:
    // Static, so every Follower created in the process sees it. A test that sets it must clear it
    // again before the next create, or later instances fail too.
    static inline bool failConstruction = false;

    // When failConstruction is set, the exception leaves the constructor before any parameter is
    // registered. The test expects create() to return false and nothing to escape.
    explicit Follower(kiv::IHost& host) : kiv::PluginBase(host)
    {
        if (failConstruction)
            throw std::runtime_error("construction");
        // The list order gives the parameter indices 0, 1 and 2, and these match the ids 0, 1 and
        // 2.
        params = {&fault, &level, &follower};
    }

    // Throws only while "Fault" is at index 1. ExceptionsBecomeFailureResults expects activate to
    // return false in that case.
    void setSampleRate(std::int32_t)
    {
        if (fault.index() == 1)
            throw std::runtime_error("rate");
    }
    void reset() {}
    // Runs after a parameter changes. When "Level" (id 1) moves, "Follower" is set to the same
    // value, and that change is reported and announced to the host. The host also gets one
    // markDirty per level change. Four level changes therefore give the markDirty count of 4 that
    // the first test checks.
    void parameterChanged(std::uint32_t id)
    {
        // Changes to "Fault" or "Follower" are ignored. So is a level change that "Follower"
        // already matches. This keeps the effect's own store from triggering a second round of
        // reports.
        if (id != 1 || follower.get() == level.get())
            return;
        follower.store(level.get());
        postParameterChange(follower.id);
        host->updateParameter(follower);
        host->markDirty();
        host->touchParameter(follower.id);
    }
    template <class Sample>
    void process(const kiv::AudioBus<Sample>*, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
    {
        // Index 2 makes the block throw, and the test expects CLAP_PROCESS_ERROR instead of an
        // exception.
        if (fault.index() == 2)
            throw std::runtime_error("process");
        // Writes silence to both channels of the first output bus, so the block needs at least two
        // output channels.
        for (std::uint32_t i = 0; i < frames; ++i)
            outputs[0].channels[0][i] = outputs[0].channels[1][i] = 0;
    }
    // Returns a fixed -1.5 dB. When "Fault" is at index 3 it throws instead, and the test then
    // reads 0.0 through the metering extension.
    float gainReductionDb()
    {
        if (fault.index() == 3)
            throw std::runtime_error("meter");
        return -1.5f;
    }

    //                          id  name         names/unit min   max   initial decimals
    kiv::ParameterEnum fault{    0, "Fault",    faults, 4,               0};
    kiv::ParameterLinear level{  1, "Level",    "",        0.0f, 1.0f, 0.0f,  2};
    kiv::ParameterLinear follower{2, "Follower", "",       0.0f, 1.0f, 0.0f,  2};
};

constexpr kiv::PluginInfo followerInfo{"kivFollower", "kivFollower", 0x6b697604};
const clap_plugin_entry followerEntry = kiv::clap::makeEntry<Follower, followerInfo>();

// Builds a one-event list that sets "Level" (id 1) to `value`. Every flush and block in these
// tests moves the level through it.
EventList level(double value)
{
    EventList events;
    events.paramValue(1, value);
    return events;
}

TEST(EffectCalls, OwnChangesAreReportedAndFlushRequestedOnlyOutsideProcessing)
{
    ClapHost host;
    ASSERT_TRUE(host.attach(followerEntry));
    ASSERT_TRUE(host.create());

    // Before the first activate the adapter counts as processing: no request.
    ProcessResult r = host.flush(level(0.25));
    // The first flush still gets the follower's value and a dirty mark. No flush is requested,
    // because no activate has happened yet.
    EXPECT_EQ(host.calls.requestFlush, 0);
    EXPECT_EQ(host.calls.markDirty, 1);
    EXPECT_EQ(r.ids(), (std::vector<clap_id>{0, 1, 2})); // creation's hand-over
    // values[2] is the third reported entry, the follower. It carries 0.25, the value the effect
    // copied from the level.
    EXPECT_EQ(r.values[2].value, 0.25);

    ASSERT_TRUE(host.activate(48000.0, /*start=*/false));
    r = host.flush(level(0.5));
    // Activated but not processing, so the effect's own change now asks the host for a flush,
    // once.
    EXPECT_EQ(host.calls.requestFlush, 1);
    // Only the follower is reported. The level change came from the host and is not echoed back.
    EXPECT_EQ(r.ids(), (std::vector<clap_id>{2}));
    EXPECT_EQ(r.values[0].value, 0.5);

    ASSERT_TRUE(host.startProcessing());
    r = host.processBlock(8, level(0.75));
    // While processing, the change goes out in the block's output events. The flush request count
    // stays at 1.
    EXPECT_EQ(host.calls.requestFlush, 1);
    EXPECT_EQ(r.ids(), (std::vector<clap_id>{2}));
    EXPECT_EQ(r.values[0].value, 0.75);

    host.stopProcessing();
    host.flush(level(1.0));
    EXPECT_EQ(host.calls.requestFlush, 2);
    // Four level changes so far: 0.25, 0.5, 0.75 and 1.0. Each one gives one markDirty.
    EXPECT_EQ(host.calls.markDirty, 4);
    EXPECT_EQ(host.paramValue(2), 1.0);
}

TEST(EffectCalls, HostWithoutParamsAndStateExtensions)
{
    // Only the latency extension is offered. Without the params and state extensions the adapter
    // has no host to ask for a flush or to mark dirty, but the changes are still delivered in the
    // flush output.
    ClapHost host(HostOptions{.latency = true, .params = false, .state = false});
    ASSERT_TRUE(host.attach(followerEntry));
    ASSERT_TRUE(host.create());
    ASSERT_TRUE(host.activate(48000.0, /*start=*/false));
    EXPECT_EQ(host.flush(level(0.5)).ids(), (std::vector<clap_id>{0, 1, 2}));
    EXPECT_EQ(host.calls.requestFlush, 0);
    EXPECT_EQ(host.calls.markDirty, 0);
}

TEST(EffectCalls, ExceptionsBecomeFailureResults)
{
    {
        ClapHost host;
        ASSERT_TRUE(host.attach(followerEntry));
        // Reset right after the create attempt, so that the second host below can create an
        // instance.
        Follower::failConstruction = true;
        EXPECT_FALSE(host.create());
        Follower::failConstruction = false;
    }
    ClapHost host;
    ASSERT_TRUE(host.attach(followerEntry));
    ASSERT_TRUE(host.create());
    // Looked up once and kept. get() is later called with the same instance after each block.
    const auto* metering =
        static_cast<const clap_plugin_gain_adjustment_metering*>(host.extension(CLAP_EXT_GAIN_ADJUSTMENT_METERING));
    ASSERT_NE(metering, nullptr);

    EventList fault;
    fault.paramValue(0, 1.0); // setSampleRate throws
    host.flush(fault);
    // Index 1 makes setSampleRate throw, so activation fails.
    EXPECT_FALSE(host.activate(48000.0));

    // Starts a fresh list, so only the new fault value is sent.
    fault = EventList();
    fault.paramValue(0, 2.0); // process throws
    host.flush(fault);
    // Index 2 does not affect setSampleRate, so activation now succeeds, and the first block fails
    // instead.
    ASSERT_TRUE(host.activate(48000.0));
    EXPECT_EQ(host.processBlock(8).status, CLAP_PROCESS_ERROR);

    fault = EventList();
    fault.paramValue(0, 3.0); // the meter throws
    // The fault moves to index 3 inside this block, so process runs normally. Only the meter read
    // throws, and it yields 0.0.
    EXPECT_EQ(host.processBlock(8, fault).status, CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(metering->get(host.plugin()), 0.0);

    fault = EventList();
    fault.paramValue(0, 0.0);
    EXPECT_EQ(host.processBlock(8, fault).status, CLAP_PROCESS_CONTINUE);
    // Back to "None": the meter value is -1.5 again.
    EXPECT_EQ(metering->get(host.plugin()), -1.5);
}

} // namespace
} // namespace kivtest
