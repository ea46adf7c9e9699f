// twTwinsweep as a VST3 host sees it: the built bundle loaded by the project's
// VST3 test host.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginHarness.h"
#include "tests/core/MemoryStreams.h"
#include "tests/hosts/vst3/Vst3Host.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3host::Module;

// Each test loads its own Module from this path, so no test sees an instance or state left by
// another.
constexpr const char* bundle = TWINSWEEP_BUNDLE;

// Each id equals the parameter's index, as ParameterInformation checks. Ids 3, 7 and 9 (Filter
// Balance, Filter Mod, LFO Rate) are left out because no test here addresses them by name.
enum : ParamID { type1 = 0, type2 = 1, routing = 2, cutoff = 4, offset = 5, q = 6, ampMod = 8, phase = 10,
                 sync = 11, wave = 12, stereo = 13, panLaw = 14, mix = 15, output = 16 };

// Takes the fractional part of the cycle count, then rises linearly from 0 to 1 over the first
// half cycle and falls back over the second. For example, 1.25 gives p = 0.5 and so 0.5; 1.5 gives
// p = 1 and so 1; 1.75 gives p = 1.5 and so 0.5.
double triangleAt(double cycles)
{
    const double p = 2.0 * (cycles - std::floor(cycles));
    return p < 1.0 ? p : 2.0 - p;
}

TEST(TwinsweepVst3, ClassInformation)
{
    Module module(bundle);
    const PClassInfo2 info = module.classInfo2();
    EXPECT_STREQ(info.name, "twTwinsweep");
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.subCategories, "Fx");
    // "VST", 0xb493fa0c, "twtwinswe" in the Windows GUID layout.
    const unsigned char cid[16] = {0xb4, 0x54, 0x53, 0x56, 0xfa, 0x93, 0x74, 0x0c,
                                   0x77, 0x74, 0x77, 0x69, 0x6e, 0x73, 0x77, 0x65};
    // The id is compared as raw bytes, so any change in its byte order fails the test.
    EXPECT_EQ(std::memcmp(info.cid, cid, 16), 0);
}

TEST(TwinsweepVst3, ParameterInformation)
{
    Module module(bundle);
    auto plugin = module.createInstance();
    const char* names[] = {"Filter Type 1", "Filter Type 2", "Filter Routing", "Filter Balance", "Filter Cutoff",
                           "Filter Offset", "Filter Q",      "Filter Mod",     "Amp Mod",        "LFO Rate",
                           "LFO Phase",     "LFO Sync",      "LFO Wave",       "LFO Stereo",     "Pan Law",
                           "Mix",           "Output"};
    // Only the two filter types, the routing, the LFO sync, the wave and the stereo switch are
    // list parameters.
    const bool lists[] = {true, true, true, false, false, false, false, false, false,
                          false, false, true, true, true, false, false, false};
    ASSERT_EQ(plugin->controller->getParameterCount(), 17);
    for (int32 i = 0; i < 17; ++i) {
        const ParameterInfo info = plugin->parameterInfo(i);
        EXPECT_EQ(info.id, static_cast<ParamID>(i));
        EXPECT_EQ(vst3host::narrow(info.title), names[i]);
        EXPECT_EQ((info.flags & ParameterInfo::kIsList) != 0, lists[i]) << names[i];
        EXPECT_NE(info.flags & ParameterInfo::kCanAutomate, 0) << names[i];
    }
    // The degree sign arrives as one UTF-16 unit.
    const ParameterInfo phaseInfo = plugin->parameterInfo(phase);
    // The unit string is UTF-16, so index 1 must already be its terminator.
    EXPECT_EQ(phaseInfo.units[0], 0x00B0);
    EXPECT_EQ(phaseInfo.units[1], 0);
    EXPECT_EQ(vst3host::narrow(plugin->parameterInfo(cutoff).units), "Hz");
    EXPECT_EQ(vst3host::narrow(plugin->parameterInfo(offset).units), "st");
}

TEST(TwinsweepVst3, ParameterTexts)
{
    Module module(bundle);
    auto plugin = module.createInstance();
    struct Case {
        ParamID id;
        double normalized;
        const char* text;
    };
    // List parameters are addressed as k divided by their step count. For example, 8/11 picks
    // entry 8 of Filter Type 2, and 13/27 picks entry 13 of LFO Sync.
    const Case cases[] = {
        {type1, 0.0, "Off"},        {type1, 1.0, "Comb-"},     {type2, 8.0 / 11.0, "AP4+"},
        {routing, 1.0, "Diff"},     {cutoff, 1.0, "22000.0"},  {cutoff, 0.0, "10.0"},
        {offset, 0.0, "-36.0"},     {q, 0.5, "50.0"},          {phase, 1.0, "360.0"},
        {sync, 13.0 / 27.0, "1/4T"}, {sync, 1.0, "8/1."},      {wave, 0.75, "Ramp Up"},
        {stereo, 1.0, "On"},        {panLaw, 0.5, "-6.0"},     {mix, 1.0, "100.0"},
        {output, 0.0, "-12.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plugin->text(c.id, c.normalized), c.text) << "id " << c.id;

    // Text goes the other way here. Cutoff is normalized on a log2 scale, so 1000 Hz comes out as
    // log2(100) / log2(2200), about 6.644 / 11.103 ≈ 0.598, and not as a linear fraction of the
    // range.
    const auto n = plugin->valueOf(cutoff, "1000");
    ASSERT_TRUE(n);
    const double min = std::log2(10.0f), max = std::log2(22000.0f);
    EXPECT_NEAR(*n, (std::log2(1000.0) - min) / (max - min), 1e-6);
    // Turning that value back into text must give 1000 Hz again, which shows the two conversions
    // match.
    EXPECT_EQ(plugin->text(cutoff, *n), "1000.0");
}

// With every parameter at its default, the output must equal the input bit for bit. Three blocks
// are run so that any state carried from one block to the next would show.
template <class Sample>
void expectPassThrough(Steinberg::int32 sampleSize, double rate)
{
    Module module(bundle);
    auto plugin = module.createInstance();
    plugin->prepare({rate, sampleSize, 512, nullptr});
    auto block = plugin->block<Sample>(512);
    for (int round = 0; round < 3; ++round) {
        // Offsetting by 512 per round keeps the sine continuous across the three blocks.
        block.fillInputs([round](int i) { return std::sin(0.01 * (i + 512 * round)) * 0.7; });
        ASSERT_EQ(plugin->process(block), kResultOk);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(block.out(0, c)[i], block.in(0, c)[i]) << "round " << round << " frame " << i;
    }
}

TEST(TwinsweepVst3, DefaultsPassAudioThroughUnchanged)
{
    // Covers both sample formats, each at a different sample rate.
    expectPassThrough<float>(kSample32, 44100.0);
    expectPassThrough<double>(kSample64, 96000.0);
}

TEST(TwinsweepVst3, AmpModulationFollowsTheHostTempo)
{
    Module module(bundle);
    auto plugin = module.createInstance();
    plugin->prepare({44100.0, kSample32, 512, nullptr});
    auto block = plugin->block<float>(490);
    block.fillInputs([](int) { return 0.5; });
    block.changes.add(sync, 4.0 / 27.0).add(ampMod, 1.0); // "1/4", 100 %
    for (int start = 0; start < 44100; start += 490) {
        ProcessContext context{};
        // Without the tempo-valid and music-valid flags the plug-in could not read the host's
        // tempo or position.
        context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid;
        context.sampleRate = 44100.0;
        context.tempo = 120.0;
        context.projectTimeSamples = start;
        // At 120 BPM a quarter note lasts 22050 frames at 44100 Hz, so this is the position in
        // quarter notes.
        context.projectTimeMusic = start / 22050.0;
        block.context = context;
        ASSERT_EQ(plugin->process(block), kResultOk);
        block.changes.clear();
        for (int i = 0; i < 490; ++i) {
            const int n = start + i;
            // The expected gain follows the triangle of the position in quarter notes. At frame
            // 11025, triangleAt(0.5) is 1, so the output drops to its lowest, about 0.00005.
            const double expected = 0.5 * (1.0 - triangleAt(n / 22050.0) * 0.9999);
            ASSERT_NEAR(block.out(0, 0)[i], expected, 1e-6) << "frame " << n;
            // Both channels are expected to be identical.
            ASSERT_EQ(block.out(0, 1)[i], block.out(0, 0)[i]);
        }
    }
}

TEST(TwinsweepVst3, StateRoundTrip)
{
    Module module(bundle);
    auto source = module.createInstance();
    const std::pair<ParamID, double> settings[] = {{type1, 2.0 / 11.0}, {type2, 10.0 / 11.0}, {routing, 0.5},
                                                   {cutoff, 0.6},       {offset, 0.7},         {q, 0.4},
                                                   {phase, 0.25},       {wave, 0.25},          {stereo, 1.0}};
    for (const auto& [id, value] : settings)
        ASSERT_EQ(source->setNormalized(id, value), kResultOk);
    const auto bytes = source->saveState();
    ASSERT_TRUE(bytes);
    // Magic, then the chunk id 0xb493fa0c as a little-endian u64.
    const std::vector<std::uint8_t> head = {0x62, 0x60, 0x43, 0x2a, 0x0c, 0xfa, 0x93, 0xb4, 0, 0, 0, 0};
    ASSERT_GE(bytes->size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes->begin()));

    // The core writer's chunk for the same values, as the CLAP side saves it too.
    modfiltertest::StubHost stub;
    ModFilter::Plugin effect(stub);
    for (const auto& [id, value] : settings) {
        kiv::Parameter& p = *effect.params[id];
        // Maps each normalized setting linearly onto the parameter's own range, the same mapping
        // the host-side parameters use.
        p.store(static_cast<float>((p.max - p.min) * static_cast<float>(value) + p.min));
    }
    kivtest::MemoryOut expected;
    // Both paths write the same chunk id, so their bytes must match exactly.
    kiv::saveState(effect, expected, 0xb493fa0c);
    EXPECT_EQ(*bytes, expected.bytes);

    auto target = module.createInstance();
    ASSERT_EQ(target->loadState(*bytes), kResultOk);
    // All 17 parameters are checked, including those that were never set, so defaults must survive
    // the round trip as well.
    for (ParamID id = 0; id < 17; ++id)
        EXPECT_NEAR(target->normalized(id), source->normalized(id), 1e-6) << "id " << id;
    // Saving the loaded instance must give back the very same bytes.
    EXPECT_EQ(target->saveState(), bytes);

    // Both instances now sound the same.
    source->prepare({48000.0, kSample32, 256, nullptr});
    target->prepare({48000.0, kSample32, 256, nullptr});
    auto a = source->block<float>(256);
    auto b = target->block<float>(256);
    // The two instances get the same input for four blocks, and their output must match sample for
    // sample.
    for (int round = 0; round < 4; ++round) {
        a.fillInputs([round](int i) { return std::sin(0.05 * (i + 256 * round)); });
        b.fillInputs([round](int i) { return std::sin(0.05 * (i + 256 * round)); });
        source->process(a);
        target->process(b);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(a.out(0, c)[i], b.out(0, c)[i]);
    }
    // Chunks of another plug-in are refused.
    std::vector<std::uint8_t> foreign = *bytes;
    // Byte 4 is the first byte of the chunk id after the four magic bytes, so flipping one bit
    // there turns this into another plug-in's chunk.
    foreign[4] ^= 1;
    EXPECT_NE(target->loadState(foreign), kResultOk);
}

} // namespace
