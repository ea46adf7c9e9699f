// twTwinsweep as a CLAP host sees it: the built library loaded by the
// project's CLAP test host.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PluginHarness.h"
#include "tests/core/MemoryStreams.h"
#include "tests/hosts/clap/ClapHost.h"

namespace {

using kivtest::ClapHost;
using kivtest::EventList;

// The library path these tests load, both for the shared instance and for the extra instances in
// StateRoundTrip.
constexpr const char* library = TWINSWEEP_LIBRARY;

// Ids in parameter order: ParameterInformation checks that each id equals its index, 0 to 16.
enum : clap_id { type1 = 0, type2 = 1, routing = 2, balance = 3, cutoff = 4, offset = 5, q = 6, filterMod = 7,
                 ampMod = 8, rate = 9, phase = 10, sync = 11, wave = 12, stereo = 13, panLaw = 14, mix = 15,
                 output = 16 };

double triangleAt(double cycles)
{
    const double p = 2.0 * (cycles - std::floor(cycles));
    return p < 1.0 ? p : 2.0 - p;
}

// Every test gets a freshly loaded and created instance; activation, and its rate, is left to each
// test.
class TwinsweepClap : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.load(library));
        ASSERT_TRUE(host.create());
    }
    ClapHost host;
};

TEST_F(TwinsweepClap, Descriptor)
{
    const clap_plugin_descriptor* d = host.descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, "twTwinsweep");
    EXPECT_STREQ(d->name, "twTwinsweep");
    EXPECT_STREQ(d->vendor, "Trellwick Engineering");
    EXPECT_STREQ(d->version, "0.9.1");
    // The feature list holds exactly two entries and then its null terminator.
    ASSERT_NE(d->features, nullptr);
    EXPECT_STREQ(d->features[0], "audio-effect");
    EXPECT_STREQ(d->features[1], "stereo");
    EXPECT_EQ(d->features[2], nullptr);
}

TEST_F(TwinsweepClap, ParameterInformation)
{
    struct Row {
        const char* name;
        double min, max;
        bool list;
    };
    // Rows follow the id order; cutoff and rate ends are log2 of frequencies taken in float, so
    // the expected ends match the reported ones exactly.
    const Row rows[] = {
        {"Filter Type 1", 0, 11, true},   {"Filter Type 2", 0, 11, true},
        {"Filter Routing", 0, 2, true},   {"Filter Balance", 0, 100, false},
        {"Filter Cutoff", std::log2(10.0f), std::log2(22000.0f), false},
        {"Filter Offset", -36, 36, false}, {"Filter Q", 0, 100, false},
        {"Filter Mod", 0, 8, false},      {"Amp Mod", 0, 100, false},
        {"LFO Rate", std::log2(0.02f), std::log2(20.0f), false},
        {"LFO Phase", 0, 360, false},     {"LFO Sync", 0, 27, true},
        {"LFO Wave", 0, 4, true},         {"LFO Stereo", 0, 1, true},
        {"Pan Law", -9, -3, false},       {"Mix", 0, 100, false},
        {"Output", -12, 12, false},
    };
    ASSERT_EQ(host.paramCount(), 17u);
    for (std::uint32_t i = 0; i < 17; ++i) {
        const auto info = host.paramInfo(i);
        ASSERT_TRUE(info);
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(info->id, i);
        EXPECT_STREQ(info->name, rows[i].name);
        EXPECT_EQ(info->min_value, rows[i].min);
        EXPECT_EQ(info->max_value, rows[i].max);
        // List parameters, and only they, are stepped; every other parameter, and only those, is
        // modulatable.
        EXPECT_EQ((info->flags & CLAP_PARAM_IS_STEPPED) != 0, rows[i].list);
        EXPECT_EQ((info->flags & CLAP_PARAM_IS_MODULATABLE) != 0, !rows[i].list);
    }
    // The cutoff starts at the top of its range and the pan law at -6 dB.
    EXPECT_EQ(*host.paramValue(cutoff), std::log2(22000.0f));
    EXPECT_EQ(*host.paramValue(panLaw), -6.0);
}

TEST_F(TwinsweepClap, ParameterTextsAreUtf8)
{
    struct Case {
        clap_id id;
        double value;
        const char* text;
    };
    // List texts end in a bare space, as CLAP texts carry " unit" even when the unit is empty;
    // rate 0.0 is log2 of 1 Hz.
    const Case cases[] = {
        {phase, 360.0, "360.0 \xC2\xB0"},  // the degree sign as UTF-8
        {cutoff, std::log2(22000.0f), "22000.0 Hz"},
        {offset, -36.0, "-36.0 st"},
        {filterMod, 8.0, "8.00 oct"},
        {rate, 0.0, "1.00 Hz"},
        {panLaw, -6.0, "-6.0 dB"},
        {mix, 55.5, "55.5 %"},
        {type1, 11.0, "Comb- "},
        {sync, 13.0, "1/4T "},
        {wave, 4.0, "Ramp Dn "},
        {stereo, 1.0, "On "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.valueToText(c.id, c.value), std::string(c.text)) << "id " << c.id;

    // Text with its unit reads back on the log2 scale.
    const auto v = host.textToValue(cutoff, "1000 Hz");
    ASSERT_TRUE(v);
    EXPECT_NEAR(*v, std::log2(1000.0), 1e-6);
}

TEST_F(TwinsweepClap, DefaultsPassAudioThroughUnchanged)
{
    ASSERT_TRUE(host.activate(44100.0));
    for (int round = 0; round < 3; ++round) {
        // Three 512-frame rounds whose sine phase carries on across rounds, with the channels one
        // radian apart, must come out bit for bit equal to the input.
        kivtest::Audio in = kivtest::stereoPorts(1, 512), out = kivtest::stereoPorts(1, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                in[0].channels[c][i] = static_cast<float>(std::sin(0.013 * (i + 512 * round) + c) * 0.8);
        const auto r = host.processBlock(in, out);
        ASSERT_EQ(r.status, CLAP_PROCESS_CONTINUE);
        EXPECT_EQ(out[0].channels, in[0].channels) << "round " << round;
    }
}

TEST_F(TwinsweepClap, AmpModulationFollowsTheHostTempo)
{
    ASSERT_TRUE(host.activate(44100.0));
    EventList events;
    events.paramValue(sync, 4.0).paramValue(ampMod, 100.0); // "1/4", 100 %
    const std::uint32_t flags = CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
    // At 120 BPM a beat lasts 22050 frames at 44.1 kHz, so beats are start / 22050; 90 blocks of
    // 490 frames fill one second.
    for (std::uint32_t start = 0; start < 44100; start += 490) {
        const clap_event_transport transport = kivtest::makeTransport(flags, 120.0, start / 22050.0, 0.0);
        kivtest::Audio in = kivtest::stereoPorts(1, 490, 0.5f), out = kivtest::stereoPorts(1, 490);
        ASSERT_EQ(host.processBlock(in, out, events, &transport).status, CLAP_PROCESS_CONTINUE);
        // The settings go in the first block only; later blocks send no events.
        events = EventList{};
        for (std::uint32_t i = 0; i < 490; ++i) {
            const std::uint32_t n = start + i;
            // One triangle cycle per 22050 frames at depth 0.9999: frame 11025 sits on the peak
            // and gives 0.5 · 0.0001 = 0.00005.
            const double expected = 0.5 * (1.0 - triangleAt(n / 22050.0) * 0.9999);
            ASSERT_NEAR(out[0].channels[0][i], expected, 1e-6) << "frame " << n;
            // With stereo off both channels get the same gain.
            ASSERT_EQ(out[0].channels[1][i], out[0].channels[0][i]);
        }
    }
}

TEST_F(TwinsweepClap, ModulationOffsetsMoveTheOutputGain)
{
    ASSERT_TRUE(host.activate(48000.0));
    EventList events;
    // A +6 dB modulation offset on Output is applied in full from the first frame of the block.
    events.paramMod(output, 6.0);
    kivtest::Audio in = kivtest::stereoPorts(1, 64, 0.25f), out = kivtest::stereoPorts(1, 64);
    host.processBlock(in, out, events);
    const double gain = static_cast<double>(kiv::dbToGain(6.0f));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(out[0].channels[0][i], static_cast<float>(0.25 * gain));
    EXPECT_EQ(*host.paramValue(output), 0.0); // the stored value stays
}

// Filter types, routing, cutoff, offset, Q, phase, wave and stereo.
EventList stateSettings()
{
    EventList events;
    events.paramValue(type1, 2.0)
        .paramValue(type2, 10.0)
        .paramValue(routing, 1.0)
        .paramValue(cutoff, std::log2(440.0f))
        .paramValue(offset, 7.0)
        .paramValue(q, 40.0)
        .paramValue(phase, 90.0)
        .paramValue(wave, 1.0)
        .paramValue(stereo, 1.0);
    return events;
}

TEST_F(TwinsweepClap, StateRoundTrip)
{
    ASSERT_TRUE(host.activate(48000.0));
    // A 16-frame block delivers the state settings before saving.
    host.processBlock(16, stateSettings());
    const auto saved = host.saveState();
    ASSERT_TRUE(saved);

    // The core writer's chunk for the same values, as the VST3 side saves it too.
    modfiltertest::StubHost stub;
    ModFilter::Plugin effect(stub);
    effect.filterType1.store(2.0f);
    effect.filterType2.store(10.0f);
    effect.filterRouting.store(1.0f);
    effect.filterCutoff.store(std::log2(440.0f));
    effect.filterOffset.store(7.0f);
    effect.filterQ.store(40.0f);
    effect.lfoPhase.store(90.0f);
    effect.lfoWave.store(1.0f);
    effect.lfoStereo.store(1.0f);
    kivtest::MemoryOut expected;
    // The CLAP chunk must equal, byte for byte, the core writer's chunk for the same values and
    // the same constant.
    kiv::saveState(effect, expected, 0xb493fa0c);
    EXPECT_EQ(*saved, expected.bytes);

    // A second, inactive instance loads the chunk: every value matches, and saving it again gives
    // the same bytes.
    ClapHost loaded;
    ASSERT_TRUE(loaded.load(library));
    ASSERT_TRUE(loaded.create());
    ASSERT_TRUE(loaded.loadState(*saved));
    for (clap_id id = 0; id < 17; ++id)
        EXPECT_EQ(*loaded.paramValue(id), *host.paramValue(id)) << "id " << id;
    EXPECT_EQ(loaded.saveState(), saved);

    // A loaded instance sounds like a fresh one given the same values.
    ClapHost fresh;
    ASSERT_TRUE(fresh.load(library));
    ASSERT_TRUE(fresh.create());
    ASSERT_TRUE(loaded.activate(48000.0));
    ASSERT_TRUE(fresh.activate(48000.0));
    // Four 256-frame rounds: the loaded instance and a fresh one given the settings as events in
    // round 0 must give identical output, so loading sets the sound up the way events do.
    for (int round = 0; round < 4; ++round) {
        kivtest::Audio in = kivtest::stereoPorts(1, 256), outA = kivtest::stereoPorts(1, 256);
        for (int i = 0; i < 256; ++i)
            in[0].channels[0][i] = in[0].channels[1][i] = static_cast<float>(std::sin(0.05 * (i + 256 * round)));
        // Each instance gets its own copy of the input.
        kivtest::Audio inB = in, outB = kivtest::stereoPorts(1, 256);
        loaded.processBlock(in, outA);
        fresh.processBlock(inB, outB, round == 0 ? stateSettings() : EventList{});
        ASSERT_EQ(outA[0].channels, outB[0].channels) << "round " << round;
    }

    std::vector<std::uint8_t> foreign = *saved;
    // A single bit flipped in a copy of the chunk makes loading fail.
    foreign[4] ^= 1;
    EXPECT_FALSE(loaded.loadState(foreign));
}

} // namespace
