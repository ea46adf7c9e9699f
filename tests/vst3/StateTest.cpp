// Component state: the bytes getState writes, loading them back, and the
// streams and chunks that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"
#include "tests/vst3/Probe.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3host::MemoryStream;
using vst3host::Module;
using Bytes = std::vector<std::uint8_t>;

// Appends the float's IEEE bits least significant byte first, so 1.0f (0x3F800000) becomes 00 00
// 80 3F; memcpy reads the bits without breaking aliasing rules.
void appendFloat(Bytes& bytes, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

// The test effect's chunk at its initial values: entries in id order, int8
// where the shown value is a small integer, float32 elsewhere.
Bytes initialChunk()
{
    Bytes b = {0x62, 0x60, 0x43, 0x2a, 0x01, 0x76, 0x69, 0x6b, 0, 0, 0, 0, // magic, chunk id
               0x03, 0, 0, 0, 0, 0,                                        // section, version 0, empty name
               0x88, 0, 0,                                                 // gain 0 dB
               0x94, 1};                                                   // cutoff, shown in Hz
    // Goes through log2 and exp2 in float, so the expected four bytes are those of the
    // round-tripped value, which need not be bit-identical to 1000.0f.
    appendFloat(b, std::exp2(std::log2(1000.0f)));
    const Bytes rest = {0x88, 2, 100,                        // mix 100 %
                        0x88, 3, 0, 0x88, 4, 0, 0x88, 5, 0,  // probe, bypass, latency
                        0x14, 0x2c, 0x01, 0, 0, 0, 0, 0, 0x3f, // wide (id 300) 0.5
                        0, 0};                               // end of section, end of chunk
    // The whole chunk is 50 bytes: 23 up to the cutoff value, 4 for it, and 23 after.
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// Reads the normalized value of every parameter id the chunk holds, in chunk order, so two
// instances or two moments can be compared as one vector.
std::vector<double> allNormalized(vst3host::Instance& plugin)
{
    std::vector<double> values;
    for (ParamID id : {0u, 1u, 2u, 3u, 4u, 5u, 300u})
        values.push_back(plugin.normalized(id));
    return values;
}

// A fresh, untouched instance must save exactly initialChunk.
TEST(State, SavesTheChunkOfTheCurrentValues)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    EXPECT_EQ(plugin->saveState(), initialChunk());
}

// Every parameter is moved off its initial value before saving, so an entry the load ignored would
// fail the 1e-6 comparison.
TEST(State, RoundTripsEveryParameter)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto source = module.createInstance();
    source->setNormalized(probe::gain, 0.3);
    source->setNormalized(probe::cutoff, 0.7);
    source->setNormalized(probe::mix, 0.55);
    source->setNormalized(probe::probe, 1.0);
    source->setNormalized(probe::bypass, 1.0);
    source->setNormalized(probe::latency, 0.125);
    source->setNormalized(probe::wide, 0.8);
    const auto bytes = source->saveState();
    ASSERT_TRUE(bytes);

    auto target = module.createInstance();
    ASSERT_EQ(target->loadState(*bytes), kResultOk);
    const std::vector<double> expected = allNormalized(*source);
    const std::vector<double> loaded = allNormalized(*target);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(loaded[i], expected[i], 1e-6) << "parameter " << i;
    // A second save from the loaded target must match the first byte for byte.
    EXPECT_EQ(target->saveState(), bytes) << "saving again gives the same bytes";
}

TEST(State, ALoadDispatchesEveryParameterAtTheNextBlock)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    // The first probe::changes call's result is discarded; the call after the load must list every
    // id, 0 to 5 then 300, in that order, even though the reload changes no value.
    plugin->prepare();
    plugin->setNormalized(probe::probe, probe::changesMode);
    probe::changes(*plugin);
    const auto bytes = plugin->saveState();
    ASSERT_EQ(plugin->loadState(*bytes), kResultOk);
    EXPECT_EQ(probe::changes(*plugin), (std::vector<int>{0, 1, 2, 3, 4, 5, 300}));
}

TEST(State, WorksWithStreamsThatMoveAFewBytesPerCall)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    // chunk is the byte count the stream moves per call; with the 50-byte chunk, a chunk of 7
    // needs at least 50 / 7 = 7 calls and a chunk of 1 at least 50.
    for (std::size_t chunk : {1u, 3u, 7u}) {
        SCOPED_TRACE(chunk);
        MemoryStream out;
        out.chunk = chunk;
        ASSERT_EQ(plugin->component->getState(&out), kResultOk);
        EXPECT_EQ(out.bytes, initialChunk());
        EXPECT_GE(out.calls, static_cast<int>(initialChunk().size() / chunk));

        MemoryStream in(initialChunk());
        in.chunk = chunk;
        EXPECT_EQ(plugin->component->setState(&in), kResultOk);
    }
}

TEST(State, ReportsAStreamThatDoesNotTakeEveryByte)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    for (bool zeroSuccess : {false, true})
        for (std::size_t failAfter : {0u, 5u, 12u, 30u, 40u}) {
            SCOPED_TRACE(testing::Message() << "after " << failAfter << (zeroSuccess ? " bytes, quietly" : " bytes"));
            MemoryStream out;
            out.failAfter = failAfter;
            out.zeroSuccess = zeroSuccess;
            out.chunk = 4;
            EXPECT_EQ(plugin->component->getState(&out), kResultFalse);
        }
    EXPECT_EQ(plugin->component->getState(nullptr), kInvalidArgument);
}

struct Refusal {
    const char* what;
    Bytes bytes;
};

TEST(State, RefusesForeignAndDamagedChunksAndChangesNothing)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    plugin->setNormalized(probe::gain, 0.25);
    plugin->setNormalized(probe::wide, 0.75);
    const std::vector<double> before = allNormalized(*plugin);

    Bytes foreign = initialChunk();
    foreign[4] = 0x02; // another plug-in's chunk id
    Bytes badMagic = initialChunk();
    badMagic[0] = 0x63;
    Bytes badTag = initialChunk();
    badTag[18] = 0x77; // first entry's value type
    std::vector<Refusal> refusals = {
        {"foreign chunk id", foreign}, {"wrong magic", badMagic}, {"unknown value type", badTag}, {"empty", {}}};
    // Every cut that ends before the section's end byte.
    const Bytes whole = initialChunk();
    // With the 50-byte chunk, n runs from 1 to 48 bytes; the empty case is listed separately
    // above.
    for (std::size_t n = 1; n < whole.size() - 1; ++n)
        refusals.push_back({"truncated", Bytes(whole.begin(), whole.begin() + n)});

    for (const Refusal& r : refusals) {
        SCOPED_TRACE(testing::Message() << r.what << ", " << r.bytes.size() << " bytes");
        EXPECT_EQ(plugin->loadState(r.bytes), kResultFalse);
        EXPECT_EQ(allNormalized(*plugin), before);
    }
    // A null stream is rejected as an invalid argument rather than as a failed load.
    EXPECT_EQ(plugin->component->setState(nullptr), kInvalidArgument);
}

TEST(State, RefusesAStreamThatFailsOrEndsEarly)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    plugin->setNormalized(probe::gain, 0.25);
    const std::vector<double> before = allNormalized(*plugin);
    for (bool zeroSuccess : {false, true})
        for (std::size_t failAfter : {0u, 8u, 20u, 30u}) {
            SCOPED_TRACE(failAfter);
            Bytes changed = initialChunk();
            MemoryStream in(changed);
            in.failAfter = failAfter;
            in.zeroSuccess = zeroSuccess;
            in.chunk = 2;
            EXPECT_EQ(plugin->component->setState(&in), kResultFalse);
            EXPECT_EQ(allNormalized(*plugin), before);
        }
}

TEST(State, LeavesOutParametersTheChunkLacks)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    // mix is set beforehand because the chunk below has no mix entry: after the load it must still
    // be 0.25, not its initial value.
    plugin->setNormalized(probe::mix, 0.25);
    // Only gain (-6 dB, as float32) and an id the effect does not have.
    Bytes b = {0x62, 0x60, 0x43, 0x2a, 0x01, 0x76, 0x69, 0x6b, 0, 0, 0, 0, 0x03, 0, 0, 0, 0, 0, 0x88, 0, 0xfa,
               0x88, 99, 1, 0, 0};
    // The entry with id 99 matches no parameter, yet the load as a whole still succeeds.
    ASSERT_EQ(plugin->loadState(b), kResultOk);
    // Compared exactly, so the normalized gain must equal the float quotient 54/72 widened to
    // double.
    EXPECT_EQ(plugin->normalized(probe::gain), double(54.0f / 72.0f));
    EXPECT_EQ(plugin->normalized(probe::mix), 0.25);
}

} // namespace
