// The state extension through kivTestEffect: the core's chunk bytes, streams
// that move one byte per call or fail, and what a load reports.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins.h"
#include "kiv/State.h"
#include "tests/core/MemoryStreams.h"
#include "tests/testeffect/TestEffect.h"
#include "tests/support/EffectHost.h"

namespace kivtest {
namespace {

// Adds helpers to the test-effect fixture that set known values through events and read back all
// parameters.
class StateTest : public TestEffectHost {
protected:
    // Gain -6 dB, cutoff 440 Hz, probe "Transport", bypass on, wide 0.25.
    void setValues(ClapHost& h)
    {
        EventList events;
        events.paramValue(id::gain, -6.0)
            .paramValue(id::cutoff, std::log2(440.0f))
            .paramValue(id::probe, 2.0)
            .paramValue(id::bypass, 1.0)
            .paramValue(id::wide, 0.25);
        // Running a block applies the events, so the plugin holds these values before any save.
        h.processBlock(8, events);
    }
    // Reads every parameter in allIds order. Each must exist, since the optional is dereferenced.
    std::vector<double> values(const ClapHost& h)
    {
        std::vector<double> result;
        for (clap_id i : allIds)
            result.push_back(*h.paramValue(i));
        return result;
    }
};

TEST_F(StateTest, BytesAreTheCoreWritersChunk)
{
    setValues(host);
    const auto saved = host.saveState();
    ASSERT_TRUE(saved);

    // An effect built directly on a test EffectHost, given the same values and saved through
    // kiv::saveState, must produce exactly the bytes the CLAP save produced.
    kivtest::EffectHost nullHost;
    TestEffect::Plugin effect(nullHost);
    // The values are stored as floats, so the cutoff uses the same float log2 as setValues.
    effect.gain.store(-6.0f);
    effect.cutoff.store(std::log2(440.0f));
    effect.probe.store(2.0f);
    effect.bypass.store(1.0f);
    effect.wide.store(0.25f);
    kivtest::MemoryOut expected;
    kiv::saveState(effect, expected, TestEffect::info.id);
    EXPECT_EQ(*saved, expected.bytes);

    // Magic, then the library's chunk id, zero-extended.
    const std::vector<std::uint8_t> header{0x62, 0x60, 0x43, 0x2a, 0x01, 0x76, 0x69, 0x6b, 0, 0, 0, 0};
    // The first 12 bytes of the save must match this fixed header exactly.
    EXPECT_EQ(std::vector<std::uint8_t>(saved->begin(), saved->begin() + 12), header);
}

TEST_F(StateTest, RoundTripsThroughOneByteStreams)
{
    setValues(host);
    const auto whole = host.saveState();
    // oneByteStream moves one byte per stream call; the result must not differ from a whole-buffer
    // save.
    const auto byByte = host.saveState(oneByteStream);
    ASSERT_TRUE(whole && byByte);
    EXPECT_EQ(*byByte, *whole);
    // streamCalls counts stream calls, so one call per saved byte is required.
    EXPECT_EQ(host.streamCalls, whole->size());

    ClapHost other;
    ASSERT_TRUE(other.load(clapPath("kivTestEffect")));
    ASSERT_TRUE(other.create());
    ASSERT_TRUE(other.activate());
    // One block completes the other plugin's own hand-over before the load.
    other.processBlock(8);
    ASSERT_TRUE(other.loadState(*byByte, oneByteStream));
    EXPECT_EQ(other.streamCalls, whole->size() - 1); // one call per byte; the final 0 byte is not read
    EXPECT_EQ(values(other), values(host));
}

TEST_F(StateTest, LoadReportsEveryParameterAgain)
{
    setValues(host);
    // The extra block completes the hand-over, so the check below shows that saving posts nothing.
    host.processBlock(8);
    const auto saved = host.saveState();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(host.processBlock(8).values.empty());

    EventList change;
    change.paramValue(id::gain, -20.0);
    // Gain is moved away first, so the load's restoring of -6 is visible.
    host.processBlock(8, change);
    ASSERT_TRUE(host.loadState(*saved));
    EXPECT_EQ(host.paramValue(id::gain), -6.0);
    const ProcessResult r = host.processBlock(8);
    // The block after a load reports every parameter with its loaded value, once.
    EXPECT_EQ(r.ids(), allIds);
    for (const auto& e : r.values)
        EXPECT_EQ(e.value, host.paramValue(e.param_id));
    EXPECT_TRUE(host.processBlock(8).values.empty());
}

TEST_F(StateTest, MalformedChunksChangeNothing)
{
    setValues(host);
    const std::vector<std::uint8_t> good = *host.saveState();
    ClapHost other;
    ASSERT_TRUE(other.load(clapPath("kivTestEffect")));
    ASSERT_TRUE(other.create());
    ASSERT_TRUE(other.activate());
    other.processBlock(8);
    const std::vector<double> before = values(other);

    std::vector<std::vector<std::uint8_t>> bad;
    for (std::size_t n = 0; n + 1 < good.size(); ++n) // every truncation that loses more than the final 0
        bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    auto wrongMagic = good;
    // Only the first byte of the magic is changed.
    wrongMagic[0] = 0x63;
    auto otherPlugin = good;
    otherPlugin[4] = 0x02; // kivMetered's chunk id
    auto badTag = good;
    // badTag and badType each alter a single byte after the 12-byte header.
    badTag[12] = 4;
    auto badType = good;
    badType[18] = 0x93;
    bad.insert(bad.end(), {wrongMagic, otherPlugin, badTag, badType});

    for (const auto& chunk : bad) {
        EXPECT_FALSE(other.loadState(chunk)) << chunk.size();
        EXPECT_FALSE(other.loadState(chunk, oneByteStream)) << chunk.size();
    }
    StreamMode failing;
    // The stream fails once half of the good chunk has been read.
    failing.limit = good.size() / 2;
    EXPECT_FALSE(other.loadState(good, failing));
    // None of the failed loads changed any parameter.
    EXPECT_EQ(values(other), before);
    EXPECT_TRUE(other.processBlock(8).values.empty()); // nothing was posted
}

TEST_F(StateTest, SaveReportsAStreamThatDoesNotTakeEveryByte)
{
    const std::size_t size = host.saveState()->size();
    // Each limit short of the full size is tried with both failure values, first with the default
    // transfer and then with one byte per call; every save must fail.
    for (std::int64_t failure : {-1, 0}) {
        for (std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{12}, std::uint64_t{size - 1}}) {
            StreamMode mode;
            mode.limit = limit;
            mode.failure = failure;
            EXPECT_FALSE(host.saveState(mode)) << limit << " " << failure;
            mode.perCall = 1;
            EXPECT_FALSE(host.saveState(mode)) << limit << " " << failure;
        }
    }
    StreamMode exact;
    exact.limit = size;
    // A limit equal to the chunk size is enough, so the save succeeds.
    EXPECT_TRUE(host.saveState(exact));
}

} // namespace
} // namespace kivtest
