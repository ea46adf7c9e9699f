// twDelay as hosts hear and see it: the built library through the project's
// CLAP and VST3 test hosts (32- and 64-bit samples), with a host transport at
// known tempos.
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "HostRig.h"
#include "Signals.h"
#include "effects/delay/Plugin.h"
#include "kiv/State.h"
#include "tests/core/MemoryStreams.h"
#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"
#include "tests/support/EffectHost.h"

namespace {

using namespace delaytest;

using Settings = std::vector<std::pair<Id, std::string>>;

// Loads the built twDelay through each host standard and checks what listeners and hosts observe.
// That covers echo times, decay, ping-pong and input routing, silence and hiss, width, bounded
// feedback, state chunks, and the parameter lists and texts each format reports. The parameterized
// tests get a fresh Rig per case from rig, which types each setting as text and flags any the
// plug-in refuses. Most cases then let the parameter glide settle on a second of silence before
// feeding an impulse or signal. The tests at the end load the library directly through the CLAP or
// VST3 test host.
class DelayHost : public ::testing::TestWithParam<Standard> {
protected:
    std::unique_ptr<Rig> rig(const Settings& settings, double rate = 44100.0)
    {
        // A new plug-in for each call, so cases share no state. A refused setting fails the test,
        // but the rig is still returned.
        std::unique_ptr<Rig> r = makeRig(GetParam(), rate);
        for (const auto& [id, text] : settings)
            EXPECT_TRUE(r->type(id, text)) << id << " " << text;
        return r;
    }
};

// Output is the wet signal alone at Mix 100 % and Width 100 %.
const std::pair<Id, std::string> wetOnly{Mix, "100"};

TEST_P(DelayHost, EchoTimes)
{
    // Expected frames are one past the nominal delay. At 120 BPM an eighth is 0.25 s = 11025
    // samples, giving 11026. At 48 BPM, 0.625 s × 8 = 5 s is held to 4 s = 176400, giving 176401.
    // With a missing, zero or negative tempo, the eighth falls back to the 100 ms timing.
    const struct {
        const char* what;
        Settings settings;
        std::optional<double> tempo;
        std::size_t left, right;
    } cases[] = {
        {"100 ms", {}, std::nullopt, 4411, 4411},
        {"unequal factors", {{FactorL, "0.5"}, {FactorR, "2"}}, std::nullopt, 2206, 8821},
        {"linked", {{FactorL, "0.5"}, {FactorR, "2"}, {Link, "1"}}, std::nullopt, 2206, 2206},
        {"eighth at 120 BPM", {{Base, "1/8 note"}}, 120.0, 11026, 11026},
        {"eighth at 100 BPM", {{Base, "1/8 note"}, {FactorR, "0.5"}}, 100.0, 13231, 6616},
        {"eighth without a tempo", {{Base, "1/8 note"}}, std::nullopt, 4411, 4411},
        {"eighth at tempo 0", {{Base, "1/8 note"}}, 0.0, 4411, 4411},
        {"eighth at a negative tempo", {{Base, "1/8 note"}}, -120.0, 4411, 4411},
        {"four-second limit", {{Base, "1/8 note"}, {FactorL, "8"}, {FactorR, "6"}}, 48.0, 176401, 165376},
        {"free base ignores the tempo", {{FactorR, "3"}}, 120.0, 4411, 13231},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings settings = c.settings;
        settings.push_back(wetOnly);
        const auto r = rig(settings);
        // Settling uses the same tempo, so the glide ends on the tempo-derived time.
        r->settle(c.tempo);
        // Left gets 1.0 and right gets −0.5, so the two channels can be told apart. The run
        // reaches 100 frames past the later echo.
        const Stereo out = r->run(impulse(std::max(c.left, c.right) + 100, 1.0, -0.5), c.tempo);
        EXPECT_EQ(hits(out.left), std::vector<std::size_t>{c.left});
        EXPECT_EQ(hits(out.right), std::vector<std::size_t>{c.right});
        EXPECT_EQ(out.left[c.left], 1.0);
        EXPECT_EQ(out.right[c.right], -0.5);
    }
}

TEST_P(DelayHost, DecayPerRepeat)
{
    // Feedback 50 % (linked): each repeat at half the level before it.
    // Unlinked 100 ms and 200 ms: both lose 50 % per sqrt(100 × 200) ms.
    const double gL = std::pow(0.5, std::sqrt(0.5)), gR = std::pow(0.5, std::sqrt(2.0));
    const struct {
        const char* what;
        Settings settings;
        std::size_t periodL, periodR;
        double gainL, gainR;
    } cases[] = {
        {"linked", {{Feedback, "50"}, {Link, "1"}, {FactorR, "2"}}, 4411, 4411, 0.5, 0.5},
        {"unequal", {{Feedback, "50"}, {FactorR, "2"}}, 4411, 8821, gL, gR},
        {"90 %", {{Feedback, "90"}}, 4411, 4411, 0.9, 0.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Settings settings = c.settings;
        settings.push_back(wetOnly);
        const auto r = rig(settings);
        r->settle();
        // The impulse covers five periods of the longest delay, 8821, plus a margin.
        const Stereo out = r->run(impulse(5 * 8821 + 10));
        for (int k = 1; k <= 5; ++k) {
            // The k-th echo falls at k periods with level gain^(k−1). For 90 %, the third echo is
            // 0.81.
            EXPECT_NEAR(out.left[k * c.periodL], std::pow(c.gainL, k - 1), 1e-6) << k;
            EXPECT_NEAR(out.right[k * c.periodR], std::pow(c.gainR, k - 1), 1e-6) << k;
        }
        // In "unequal", 44115 frames hold 10 left periods and 5 right periods.
        EXPECT_EQ(hits(out.left).size(), out.size() / c.periodL);
        EXPECT_EQ(hits(out.right).size(), out.size() / c.periodR);
    }
}

TEST_P(DelayHost, PingPongRoutings)
{
    struct Echo {
        int channel;
        std::size_t frame;
        double level;
    };
    const struct {
        const char* what;
        const char* mode;
        const char* feedback;
        double inLeft, inRight;
        std::vector<Echo> echoes; // every echo within 20000 frames
    } cases[] = {
        {"off", "Off", "0", 1.0, 0.5, {{0, 4411, 1.0}, {1, 4411, 0.5}}},
        {"left in", "Left In", "0", 1.0, 0.5, {{0, 4411, 0.5}, {1, 8822, 0.5}}},
        {"right in", "Right In", "0", 1.0, 0.5, {{1, 4411, 1.0}, {0, 8822, 1.0}}},
        {"both in", "L+R In", "0", 1.0, 0.5, {{1, 4411, 1.0}, {0, 4411, 0.5}}},
        {"left in with feedback", "Left In", "50", 1.0, 0.5,
         {{0, 4411, 0.5}, {1, 8822, 0.5}, {0, 13233, 0.125}, {1, 17644, 0.125}}},
        {"right in with feedback", "Right In", "50", 1.0, 0.5,
         {{1, 4411, 1.0}, {0, 8822, 1.0}, {1, 13233, 0.25}, {0, 17644, 0.25}}},
        {"both in with feedback", "L+R In", "50", 1.0, 0.0,
         {{1, 4411, 1.0}, {0, 8822, 0.5}, {1, 13233, 0.25}, {0, 17644, 0.125}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = rig({wetOnly, {PingPong, c.mode}, {Feedback, c.feedback}});
        r->settle();
        // In "left in with feedback" the round trip multiplies by 0.25, so 0.5 becomes 0.125 at
        // frame 13233 = 3 × 4411.
        const Stereo out = r->run(impulse(20000, c.inLeft, c.inRight));
        std::vector<std::size_t> expected[2];
        // Each channel's expected hit list is built from the echo table in order, and each echo's
        // level is checked as it goes.
        for (const Echo& e : c.echoes) {
            expected[e.channel].push_back(e.frame);
            const auto& channel = e.channel == 0 ? out.left : out.right;
            EXPECT_NEAR(channel[e.frame], e.level, 1e-7) << e.channel << " " << e.frame;
        }
        EXPECT_EQ(hits(out.left), expected[0]);
        EXPECT_EQ(hits(out.right), expected[1]);
    }
}

TEST_P(DelayHost, InputModes)
{
    const struct {
        const char* mode;
        const char* pingPong;
        double left, right; // first echo
    } cases[] = {
        {"Stereo", "Off", 1.0, 0.5},
        {"Stereo Inv", "Off", 0.5, 1.0},
        {"Mono", "Off", 1.5 * 0.7071, 1.5 * 0.7071},
        // Only the right lane of the mono sum enters, and lands on the left.
        {"Mono", "Left In", 1.5 * 0.7071, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.pingPong);
        const auto r = rig({wetOnly, {Input, c.mode}, {PingPong, c.pingPong}});
        r->settle();
        const Stereo out = r->run(impulse(5000, 1.0, 0.5));
        // Mono sums the inputs and scales by 0.7071, so (1 + 0.5) × 0.7071 lands on both sides.
        EXPECT_NEAR(out.left[4411], c.left, 1e-7);
        EXPECT_NEAR(out.right[4411], c.right, 1e-7);
    }
}

TEST_P(DelayHost, CleanSilenceIsExactTapeAddsHiss)
{
    const Settings busy = {{Feedback, "90"}, {ModDepth, "100"}, {ModWave, "Sine"}, {ModStereo, "On"},
                           {LowCut, "300"},  {HighCut, "3000"}, {PingPong, "L+R In"}, {Mix, "100"}};
    // Never settled and fed silence only: despite feedback 90, modulation and cuts, the clean
    // character must output exact zeros.
    const auto clean = rig(busy);
    const Stereo quiet = clean->run(silence(2 * 44100));
    EXPECT_EQ(peak(quiet.left), 0.0);
    EXPECT_EQ(peak(quiet.right), 0.0);

    // Feedback 0, no cuts: the hiss alone, uniform ±0.0004 (RMS 0.0004 /
    // sqrt(3)), read between two frames (down to 1/sqrt(2) of that).
    const auto tape = rig({{Character, "Tape"}, {Mix, "100"}, {ModStereo, "On"}});
    const Stereo hiss = tape->run(silence(2 * 44100));
    const double full = 0.0004 / std::sqrt(3.0);
    for (const auto* channel : {&hiss.left, &hiss.right}) {
        EXPECT_LE(rms(*channel, 44100), full * 1.05);
        EXPECT_GE(rms(*channel, 44100), full / std::sqrt(2.0) * 0.95);
        EXPECT_LE(peak(*channel, 44100), 0.0004);
    }
}

TEST_P(DelayHost, WidthZeroIsMonoTwoHundredIsOpposite)
{
    for (const char* width : {"0", "200"}) {
        SCOPED_TRACE(width);
        const auto r = rig({wetOnly, {Width, width}, {Feedback, "40"}, {FactorR, "1.7"}, {ModDepth, "20"}});
        Stereo in = silence(30000);
        // The two sines differ in frequency and level, so equal or opposite outputs cannot come
        // from equal inputs.
        for (std::size_t i = 0; i < in.size(); ++i) {
            in.left[i] = std::sin(i * 0.01);
            in.right[i] = std::sin(i * 0.029) * 0.5;
        }
        const Stereo out = r->run(in);
        EXPECT_GT(peak(out.left, 10000), 0.1);
        // At 0 % the direct and cross gains are one number; at 200 % they
        // are 1.3 - 0.3 × 2 and 0.7 - 0.7 × 2, opposite up to rounding.
        for (std::size_t i = 0; i < out.size(); ++i) {
            // width[0] is '0' only for the "0" case, which must be exactly mono.
            if (width[0] == '0')
                ASSERT_EQ(out.left[i], out.right[i]) << i;
            else
                ASSERT_NEAR(out.left[i], -out.right[i], 1e-15) << i;
        }
    }
}

TEST_P(DelayHost, HeldFeedbackStaysBounded)
{
    // Clean at 100 % with both cuts engaged: the filters' compensation must
    // not make the loop grow.
    const auto r = rig({wetOnly, {Feedback, "100"}, {LowCut, "2000"}, {HighCut, "19000"}, {FactorL, "0.1"},
                        {FactorR, "0.13"}, {PingPong, "L+R In"}});
    r->settle();
    Stereo in = silence(10 * 44100);
    // A 2000-frame burst made from the product of two sines, followed by silence up to 10 s.
    for (std::size_t i = 0; i < 2000; ++i)
        in.left[i] = in.right[i] = std::sin(i * 0.37) * std::sin(i * 1.91);
    const Stereo out = r->run(in);
    // Sums the squares of both channels over one second of 44100 frames.
    auto energy = [&](std::size_t second) {
        double e = 0.0;
        for (std::size_t i = second * 44100; i < (second + 1) * 44100; ++i)
            e += out.left[i] * out.left[i] + out.right[i] * out.right[i];
        return e;
    };
    EXPECT_GT(energy(1), 0.0);
    // At 100 % the repeats may sustain, but the tenth second may not exceed the second one by more
    // than 1 %.
    EXPECT_LE(energy(9), energy(1) * 1.01);
}

TEST_P(DelayHost, StateRoundTrip)
{
    const struct {
        Id id;
        const char* text;
        float shown;
    } settings[] = {{Feedback, "75", 75.0f},   {LowCut, "250", 250.0f},     {Base, "1/8 note", 1.0f},
                    {FactorL, "0.25", 0.25f}, {PingPong, "2", 2.0f},        {Character, "Tape", 1.0f},
                    {Output, "-3.5", -3.5f},  {HighCut, "5000", 5000.0f}};
    // The chunk the core writes for the same values.
    kivtest::EffectHost stub;
    // The reference core is set from shown values through fromExternal, and its chunk is what the
    // loaded library must write byte for byte.
    Delay::Plugin reference(stub);
    auto byId = [&](std::uint32_t id) {
        for (kiv::Parameter* p : reference.params)
            if (p->id == id)
                return p;
        throw std::out_of_range("no such parameter");
    };
    for (const auto& c : settings)
        byId(c.id)->store(byId(c.id)->fromExternal(c.shown));
    EXPECT_EQ(reference.feedback.get(), 50.0f); // 75 % shown
    kivtest::MemoryOut expected;
    kiv::saveState(reference, expected, 0xb493fa03);

    if (GetParam() == Standard::Clap) {
        kivtest::ClapHost host;
        ASSERT_TRUE(host.load(kivtest::clapPath("twDelay")));
        ASSERT_TRUE(host.create());
        kivtest::EventList events;
        for (const auto& c : settings)
            events.paramValue(c.id, *host.textToValue(c.id, c.text));
        host.flush(events);
        const auto bytes = host.saveState();
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, expected.bytes);
        kivtest::ClapHost loaded;
        ASSERT_TRUE(loaded.load(kivtest::clapPath("twDelay")));
        ASSERT_TRUE(loaded.create());
        ASSERT_TRUE(loaded.loadState(*bytes));
        // Loading the chunk restores the stored Feedback of 50, not the shown 75.
        EXPECT_EQ(*loaded.paramValue(Feedback), 50.0);
        for (const kiv::Parameter* p : reference.params)
            EXPECT_EQ(*loaded.paramValue(p->id), static_cast<double>(p->get())) << p->name;
        // Saving again must reproduce the same bytes.
        EXPECT_EQ(loaded.saveState(), bytes);
    } else {
        vst3host::Module module(kivtest::vst3Path("twDelay"));
        auto source = module.createInstance();
        for (const auto& c : settings)
            ASSERT_EQ(source->setNormalized(c.id, *source->valueOf(c.id, c.text)), Steinberg::kResultOk);
        const auto bytes = source->saveState();
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, expected.bytes);
        auto target = module.createInstance();
        ASSERT_EQ(target->loadState(*bytes), Steinberg::kResultOk);
        // Stored 50 normalizes to 0.5.
        EXPECT_EQ(target->normalized(Feedback), 0.5);
        for (const kiv::Parameter* p : reference.params)
            EXPECT_NEAR(target->normalized(p->id), (p->get() - p->min) / (p->max - p->min), 1e-7) << p->name;
        EXPECT_EQ(target->saveState(), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, DelayHost,
                         ::testing::Values(Standard::Clap, Standard::Vst3Float, Standard::Vst3Double),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// What a CLAP host sees of the parameters.
TEST(DelayClap, DescriptorParametersAndTexts)
{
    kivtest::ClapHost host;
    ASSERT_TRUE(host.load(kivtest::clapPath("twDelay")));
    ASSERT_TRUE(host.create());
    EXPECT_STREQ(host.descriptor()->id, "twDelay");
    EXPECT_STREQ(host.descriptor()->name, "twDelay");
    // Hosts see the parameters in this order, not by id. Base (1) comes first, and Input (16) sits
    // between Mod Stereo and Ping Pong.
    const clap_id order[] = {1, 0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 16, 12, 19, 13, 17, 18};
    // List parameters are stepped and not modulatable; every other parameter is modulatable.
    const bool lists[] = {true, false, false, true, false, false, false, false, true,
                          false, true, true, true, true, false, false, false};
    ASSERT_EQ(host.paramCount(), 17u);
    for (std::uint32_t i = 0; i < 17; ++i) {
        const clap_param_info info = *host.paramInfo(i);
        EXPECT_EQ(info.id, order[i]);
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, lists[i]) << info.name;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_MODULATABLE) != 0, !lists[i]) << info.name;
    }
    // High Cut's maximum is log2 of 20000 taken in float, so the cuts are stored in octaves.
    EXPECT_EQ(host.paramInfoById(HighCut)->max_value, static_cast<double>(std::log2(20000.0f)));

    const struct {
        Id id;
        double value;
        const char* text;
    } texts[] = {
        {LowCut, std::log2(20.0f), "<off> Hz"},   {LowCut, std::log2(20.5f), "20.5 Hz"},
        {HighCut, std::log2(20000.0f), "<off> Hz"}, {HighCut, std::log2(10000.0f), "10000.0 Hz"},
        {Feedback, 50.0, "75.0 %"},               {Feedback, 100.0, "100.0 %"},
        {FactorL, 0.0, "1.000 x"},                {ModRate, 0.0, "1.00 Hz"},
        {Output, -12.0, "-12.0 dB"},              {Base, 1.0, "1/8 note "},
        {PingPong, 3.0, "L+R In "},               {Character, 1.0, "Tape "},
    };
    // The end of each cut's range shows "<off>", and list entries end in a trailing space.
    for (const auto& t : texts)
        EXPECT_EQ(host.valueToText(t.id, t.value), std::string(t.text)) << t.id;
    EXPECT_EQ(*host.textToValue(Feedback, "75"), 50.0);
    // "120 %" and "400" both clamp to the stored maximum of 100.
    EXPECT_EQ(*host.textToValue(Feedback, "120 %"), 100.0); // above the shown maximum: its end
    EXPECT_EQ(*host.textToValue(Feedback, "400"), 100.0);
    // Ids 3, 14, 15 and 20 give no value and no text conversion in either direction.
    for (clap_id unused : {3u, 14u, 15u, 20u}) {
        EXPECT_FALSE(host.paramValue(unused)) << unused;
        EXPECT_FALSE(host.valueToText(unused, 0.0)) << unused;
        EXPECT_FALSE(host.textToValue(unused, "1")) << unused;
    }
}

// Feedback, Mod Depth and Mix follow a CLAP host's modulation, as the other
// continuous parameters do.
TEST(DelayClap, ModulationIsHeard)
{
    auto render = [](const kivtest::EventList& modulation) {
        kivtest::ClapHost host;
        EXPECT_TRUE(host.load(kivtest::clapPath("twDelay")));
        EXPECT_TRUE(host.create());
        EXPECT_TRUE(host.activate(44100.0));
        Stereo out = silence(54500);
        // There are 109 blocks of 500 frames. The impulse sits at offset 100 of the block starting
        // at 44000, and modulation events go only with the first block.
        for (std::uint32_t at = 0; at < out.size(); at += 500) {
            kivtest::Audio in = kivtest::stereoPorts(1, 500), o = kivtest::stereoPorts(1, 500);
            if (at == 44000)
                in[0].channels[0][100] = in[0].channels[1][100] = 1.0f; // frame 44100
            host.processBlock(in, o, at == 0 ? modulation : kivtest::EventList{});
            for (std::uint32_t i = 0; i < 500; ++i) {
                out.left[at + i] = o[0].channels[0][i];
                out.right[at + i] = o[0].channels[1][i];
            }
        }
        return out;
    };
    kivtest::EventList none;
    const Stereo plain = render(none);
    // The dry signal and the first echo both come out at 0.75 at the default mix.
    EXPECT_EQ(plain.left[44100], 0.75f);       // dry at Mix 50 %
    EXPECT_EQ(plain.left[44100 + 4411], 0.75f); // one echo, no repeat
    EXPECT_EQ(plain.left[44100 + 2 * 4411], 0.0f);

    kivtest::EventList mix;
    mix.paramMod(Mix, -50.0); // Mix 0 %: the dry signal alone
    const Stereo dry = render(mix);
    EXPECT_EQ(dry.left[44100], 1.0);
    EXPECT_EQ(peak(dry.left, 44101), 0.0);

    kivtest::EventList feedback;
    feedback.paramMod(Feedback, 25.0); // stored 25: 50 % shown
    const Stereo repeats = render(feedback);
    // The second echo is half the first: 0.75 × 0.5 = 0.375.
    EXPECT_EQ(repeats.left[44100 + 2 * 4411], 0.375f);

    kivtest::EventList depth;
    depth.paramMod(ModDepth, 100.0);
    const Stereo moved = render(depth);
    // Full modulation depth moves the echo off frame 44100 + 4411, but it is still heard.
    EXPECT_EQ(moved.left[44100 + 4411], 0.0f); // the echo moved
    EXPECT_GT(peak(moved.left, 44101), 0.1);
}

// What a VST3 host sees.
TEST(DelayVst3, ClassParametersAndTexts)
{
    vst3host::Module module(kivtest::vst3Path("twDelay"));
    const Steinberg::PClassInfo2 info = module.classInfo2();
    EXPECT_STREQ(info.name, "twDelay");
    // "VST", 0xb493fa03, "twdelay" in the Windows GUID layout.
    const unsigned char cid[16] = {0xb4, 0x54, 0x53, 0x56, 0xfa, 0x93, 0x74, 0x03,
                                   0x77, 0x64, 0x65, 0x6c, 0x61, 0x79, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(info.cid, cid, 16), 0);

    auto plugin = module.createInstance();
    // 17 parameters: ids 3, 14 and 15 are unused.
    ASSERT_EQ(plugin->controller->getParameterCount(), 17);
    const char* names[] = {"Delay Base", "Delay Factor L", "Delay Factor R", "Delay Link", "Feedback",
                           "Low Cut",    "High Cut",       "Mod Depth",      "Mod Wave",   "Mod Rate",
                           "Mod Stereo", "Input",          "Ping Pong",      "Character",  "Width",
                           "Mix",        "Output"};
    const char* units[] = {"", "x", "x", "", "%", "Hz", "Hz", "%", "", "Hz", "", "", "", "", "%", "%", "dB"};
    for (int i = 0; i < 17; ++i) {
        const Steinberg::Vst::ParameterInfo p = plugin->parameterInfo(i);
        EXPECT_EQ(vst3host::narrow(p.title), names[i]);
        EXPECT_EQ(vst3host::narrow(p.units), units[i]) << names[i];
    }
    const struct {
        Id id;
        double normalized;
        const char* text;
    } texts[] = {
        {LowCut, 0.0, "<off>"},   {LowCut, 1.0, "2000.0"}, {HighCut, 1.0, "<off>"}, {HighCut, 0.0, "200.0"},
        {Feedback, 0.5, "75.0"},  {Feedback, 0.25, "50.0"}, {Mix, 0.5, "50.0"},    {Width, 0.0, "0.0"},
        {Input, 1.0, "Mono"},     {PingPong, 1.0 / 3.0, "Left In"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(plugin->text(t.id, t.normalized), t.text) << t.id;
    // "75" maps to 0.5, and "120" clamps to 1.
    EXPECT_EQ(*plugin->valueOf(Feedback, "75"), 0.5);
    EXPECT_EQ(*plugin->valueOf(Feedback, "120"), 1.0);
    for (Steinberg::Vst::ParamID unused : {3u, 14u, 15u}) {
        // For unused ids, text throws and valueOf gives nothing.
        EXPECT_THROW(plugin->text(unused, 0.0), std::runtime_error) << unused;
        EXPECT_FALSE(plugin->valueOf(unused, "1")) << unused;
    }
}

} // namespace
