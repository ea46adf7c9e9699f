// twChorus loaded from the built library as a host loads it, through the
// project's CLAP test host and its VST3 test host (32- and 64-bit samples):
// what a listener hears from each voice type, and what a host sees.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/deliverables/HostsOf.h"
#include "tests/deliverables/rows/twChorus.h"
#include "tests/support/Stereo.h"

namespace {

enum Id : std::uint32_t { Type = 0, Offset = 1, Depth = 2, Rate = 3, Width = 4, Mix = 5, Invert = 6 };

// Stored ranges by id (Depth and Rate store log2 of ms and Hz).
const float rateBound = std::bit_cast<float>(0x40549a78u);
const struct {
    float min, max;
} ranges[] = {{0, 5}, {0, 40}, {0, std::bit_cast<float>(0x40aa4d3cu)}, {-rateBound, rateBound}, {0, 200}, {0, 100}, {0, 1}};

using Channels = kivtest::Stereo;

Channels noise(std::size_t frames, double amplitude, std::uint32_t seed)
{
    Channels s{std::vector<double>(frames), std::vector<double>(frames)};
    std::uint32_t x = 2463534242u + seed * 7919u;
    for (std::size_t i = 0; i < frames; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        s.left[i] = amplitude * (static_cast<double>(x) / 2147483648.0 - 1.0);
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        s.right[i] = amplitude * (static_cast<double>(x) / 2147483648.0 - 1.0);
    }
    return s;
}

Channels impulse(std::size_t frames)
{
    Channels s{std::vector<double>(frames), std::vector<double>(frames)};
    s.left[0] = s.right[0] = 1.0;
    return s;
}

// One instance in a host. Values set go with the next block; audio goes
// through in blocks of 512 frames.
class Host {
public:
    virtual ~Host() = default;
    virtual void set(Id id, float stored) = 0;
    virtual Channels process(const Channels& in) = 0;
    virtual std::vector<std::uint8_t> save() = 0;
    virtual void load(const std::vector<std::uint8_t>& bytes) = 0;
    // The stored value as the host reads it back.
    virtual double stored(Id id) = 0;
    // The text of a stored value as the host shows it (unit included).
    virtual std::string text(Id id, float stored) = 0;
};

// The deliverable in one of the shared players, activated at 48 kHz.
template <class Driver>
class Played final : public Host {
public:
    void set(Id id, float stored) override { player.set(id, stored); }
    Channels process(const Channels& in) override { return player.run(in, 512); }
    std::vector<std::uint8_t> save() override { return player.save(); }
    void load(const std::vector<std::uint8_t>& bytes) override { EXPECT_TRUE(player.load(bytes)); }
    double stored(Id id) override { return player.storedValue(id); }
    std::string text(Id id, float stored) override
    {
        if constexpr (std::is_same_v<Driver, kivtest::ClapDriver>)
            return player.text(id, stored);
        const std::string units[] = {"", " ms", " ms", " Hz", " %", " %", ""};
        return player.text(id, stored) + units[id];
    }

private:
    kivtest::HostOf<Driver, Chorus::Plugin> player{48000.0};
};

enum class Kind { Clap, Vst3Float, Vst3Double };

std::unique_ptr<Host> makeHost(Kind kind)
{
    switch (kind) {
    case Kind::Clap: return std::make_unique<Played<kivtest::ClapDriver>>();
    case Kind::Vst3Float: return std::make_unique<Played<kivtest::Vst3Driver<float>>>();
    default: return std::make_unique<Played<kivtest::Vst3Driver<double>>>();
    }
}

class ChorusHost : public testing::TestWithParam<Kind> {
protected:
    std::unique_ptr<Host> fresh() { return makeHost(GetParam()); }
};

std::string hostName(const testing::TestParamInfo<Kind>& info)
{
    const char* names[] = {"Clap", "Vst3Float", "Vst3Double"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Hosts, ChorusHost, testing::Values(Kind::Clap, Kind::Vst3Float, Kind::Vst3Double), hostName);

const char* const typeNames[] = {"Chorus", "Chorus+", "Ensemble", "Dim", "Dim+", "Wobble"};

TEST_P(ChorusHost, MixZeroPassesTheInput)
{
    for (int type = 0; type < 6; ++type) {
        auto host = fresh();
        host->set(Type, static_cast<float>(type));
        host->set(Offset, 13.0f);
        host->set(Rate, 2.0f);
        host->set(Mix, 0.0f);
        const Channels in = noise(6000, 0.9, 3);
        const Channels out = host->process(in);
        for (std::size_t i = 0; i < in.size(); ++i) {
            // The host's samples, then the dry gain of 1 within float rounding.
            const auto l = static_cast<double>(static_cast<float>(in.left[i]));
            const auto r = static_cast<double>(static_cast<float>(in.right[i]));
            ASSERT_NEAR(out.left[i], l, 1e-6 * std::fabs(l) + 1e-12) << typeNames[type] << " " << i;
            ASSERT_NEAR(out.right[i], r, 1e-6 * std::fabs(r) + 1e-12) << typeNames[type] << " " << i;
        }
    }
}

// An impulse at Mix 50 and Width 100 at 48 kHz, Offset 10 ms (480 frames),
// Depth 5 ms (240) and the slowest rate: the first frame holds the dry gain
// 1/sqrt(voices + 1); the wet part peaks where each voice's delay meets the
// time since the impulse, on its own channel, and is silent before the
// earliest voice.
TEST_P(ChorusHost, ImpulseShowsTheDryGainAndEachVoiceDelay)
{
    struct Voice {
        int lane;
        double delay;
    };
    const struct {
        int type;
        double dry;
        std::vector<Voice> voices;
    } cases[] = {
        // Triangles from 0: left at O rising, right at O + D falling.
        {0, 0.70710678, {{0, 480.48}, {1, 719.28}}},
        // Two voices a side at O + D M and O + D (2 kp - M), M = (kp, 0) at first.
        {1, 0.57735027, {{0, 661.40}, {0, 662.29}, {1, 480.62}, {1, 842.60}}},
        // A fifth of O and D; the sines at 0, 120 and 240 degrees.
        {2, 0.57735027, {{0, 100.76}, {0, 132.16}, {1, 132.16}, {1, 163.08}}},
        // 2 O on the left (scaled by the sine, small), 2 (O + D) on the right.
        {3, 0.70710678, {{0, 960.0}, {1, 1440.0}}},
        {4, 0.57735027, {{0, 1044.0}, {0, 1284.0}, {1, 1152.0}, {1, 1440.0}}},
        // O + D/2 (q + 1): the sine near 0 on the left, the cosine near 1 on the right.
        {5, 0.70710678, {{0, 600.94}, {1, 719.99}}},
    };
    for (const auto& c : cases) {
        auto host = fresh();
        host->set(Type, static_cast<float>(c.type));
        host->set(Offset, 10.0f);
        host->set(Depth, std::log2(5.0f));
        host->set(Rate, -rateBound);
        const Channels out = host->process(impulse(2048));
        const std::vector<double>* lanes[] = {&out.left, &out.right};
        const char* what = typeNames[c.type];
        EXPECT_NEAR(out.left[0], c.dry, 1e-6) << what;
        EXPECT_NEAR(out.right[0], c.dry, 1e-6) << what;
        for (int lane = 0; lane < 2; ++lane) {
            const std::vector<double>& y = *lanes[lane];
            double earliest = 1e9;
            for (const Voice& v : c.voices)
                if (v.lane == lane)
                    earliest = std::min(earliest, v.delay);
            const auto first = std::find_if(y.begin() + 1, y.end(), [](double s) { return s != 0.0; }) - y.begin();
            EXPECT_NEAR(static_cast<double>(first), earliest, 1.0) << what << " lane " << lane;
            for (const Voice& v : c.voices) {
                if (v.lane != lane)
                    continue;
                const auto from = static_cast<std::size_t>(v.delay) - 3;
                std::size_t peak = from;
                for (std::size_t i = from; i < from + 8; ++i)
                    if (std::fabs(y[i]) > std::fabs(y[peak]))
                        peak = i;
                EXPECT_NEAR(static_cast<double>(peak), v.delay, 1.0) << what << " lane " << lane;
                EXPECT_GT(std::fabs(y[peak]), 1e-3) << what << " lane " << lane;
            }
        }
    }
}

// After 2.5 s at 0.1 Hz both triangles stand at 0.5 (both delays near
// O + D/2). Leaving "Chorus" for a block and setting it again starts them
// over at 0, so the left delay is back at O and the right at O + D.
TEST_P(ChorusHost, SettingTypeChorusRestartsThePhases)
{
    const auto arrivals = [](const Channels& out) {
        auto first = [](const std::vector<double>& y) {
            return std::find_if(y.begin() + 1, y.end(), [](double s) { return s != 0.0; }) - y.begin();
        };
        return std::pair{first(out.left), first(out.right)};
    };
    for (const bool restart : {false, true}) {
        auto host = fresh();
        host->set(Offset, 10.0f);
        host->set(Depth, std::log2(5.0f));
        host->set(Rate, -rateBound);
        host->set(Mix, 100.0f);
        host->process(Channels{std::vector<double>(120000), std::vector<double>(120000)});
        if (restart) {
            host->set(Type, 3.0f);
            host->process(Channels{std::vector<double>(512), std::vector<double>(512)});
            host->set(Type, 0.0f);
        }
        const auto [left, right] = arrivals(host->process(impulse(2048)));
        if (restart) {
            EXPECT_EQ(left, 480);
            EXPECT_EQ(right, 719);
        } else {
            EXPECT_NEAR(left, 600, 2);
            EXPECT_NEAR(right, 600, 2);
        }
    }
}

TEST_P(ChorusHost, WidthZeroGivesIdenticalChannels)
{
    for (int type = 0; type < 6; ++type) {
        auto host = fresh();
        host->set(Type, static_cast<float>(type));
        host->set(Width, 0.0f);
        host->set(Mix, 100.0f);
        host->set(Depth, std::log2(9.0f));
        const Channels out = host->process(noise(8000, 0.5, 11));
        EXPECT_EQ(out.left, out.right) << typeNames[type];
        EXPECT_GT(*std::max_element(out.left.begin(), out.left.end()), 0.05) << typeNames[type];
    }
}

// Invert negates the direct and cross gains and leaves the dry gain: at Mix
// 100 the output is negated exactly; at Mix 40 the two outputs average to the
// dry part, the input times the dry gain.
TEST_P(ChorusHost, InvertNegatesTheWetPath)
{
    for (int type = 0; type < 6; ++type) {
        for (const float mix : {100.0f, 40.0f}) {
            Channels outs[2];
            for (const bool invert : {false, true}) {
                auto host = fresh();
                host->set(Type, static_cast<float>(type));
                host->set(Offset, 5.0f); // no wet signal at frame 0
                host->set(Width, 140.0f);
                host->set(Mix, mix);
                host->set(Invert, invert ? 1.0f : 0.0f);
                outs[invert] = host->process(noise(6000, 0.5, 5));
            }
            const Channels in = noise(6000, 0.5, 5);
            const double dry = outs[0].left[0] / static_cast<float>(in.left[0]); // no wet at frame 0
            for (std::size_t i = 0; i < in.size(); ++i) {
                if (mix == 100.0f) {
                    ASSERT_EQ(outs[1].left[i], -outs[0].left[i]) << typeNames[type] << " " << i;
                    ASSERT_EQ(outs[1].right[i], -outs[0].right[i]) << typeNames[type] << " " << i;
                } else {
                    const double l = dry * static_cast<float>(in.left[i]);
                    ASSERT_NEAR((outs[0].left[i] + outs[1].left[i]) * 0.5, l, 1e-6) << typeNames[type] << " " << i;
                }
            }
        }
    }
}

// Loud noise at the extremes of every continuous parameter, for every type.
TEST_P(ChorusHost, EveryTypeStaysFiniteAtExtremeSettings)
{
    const struct {
        float offset, depthMs, rateLog, width, mix;
    } extremes[] = {{40.0f, 40.0f, rateBound, 200.0f, 100.0f},
                    {0.0f, 1.0f, -rateBound, 0.0f, 100.0f},
                    {0.0f, 40.0f, rateBound, 200.0f, 50.0f}};
    for (int type = 0; type < 6; ++type)
        for (const auto& e : extremes) {
            auto host = fresh();
            host->set(Type, static_cast<float>(type));
            host->set(Offset, e.offset);
            host->set(Depth, std::log2(e.depthMs));
            host->set(Rate, e.rateLog);
            host->set(Width, e.width);
            host->set(Mix, e.mix);
            host->set(Invert, 1.0f);
            const Channels out = host->process(noise(24000, 1000.0, 9));
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i]) &&
                            std::fabs(out.left[i]) < 1e4 && std::fabs(out.right[i]) < 1e4)
                    << typeNames[type] << " frame " << i;
        }
}

TEST_P(ChorusHost, ParameterTexts)
{
    auto host = fresh();
    const struct {
        Id id;
        float stored;
        const char* text;
    } cases[] = {
        {Type, 0.0f, "Chorus"},      {Type, 1.0f, "Chorus+"},        {Type, 2.0f, "Ensemble"},
        {Type, 4.0f, "Dim+"},        {Type, 5.0f, "Wobble"},         {Offset, 12.5f, "12.5 ms"},
        {Depth, 2.0f, "4.0 ms"},     {Depth, ranges[Depth].max, "40.0 ms"},
        {Rate, 0.0f, "1.0 Hz"},      {Rate, -rateBound, "0.1 Hz"},   {Rate, rateBound, "10.0 Hz"},
        {Width, 100.0f, "100.0 %"},  {Invert, 0.0f, "Off"},          {Invert, 1.0f, "On"},
        {Mix, 50.0f, "50.0 %"},
    };
    for (const auto& c : cases) {
        std::string text = host->text(c.id, c.stored);
        while (!text.empty() && text.back() == ' ')
            text.pop_back(); // CLAP puts a space before an empty unit
        EXPECT_EQ(text, c.text) << c.id;
    }
}

// A saved state restores every value in a new instance, which then sounds
// the same as the first one started fresh with those values.
TEST_P(ChorusHost, StateRoundTrip)
{
    auto a = fresh();
    const std::pair<Id, float> values[] = {{Type, 4.0f}, {Offset, 17.5f}, {Depth, std::log2(13.0f)},
                                           {Rate, std::log2(3.0f)}, {Width, 160.0f}, {Mix, 70.0f}, {Invert, 1.0f}};
    for (const auto& [id, v] : values)
        a->set(id, v);
    a->process(noise(64, 0.1, 1));
    const std::vector<std::uint8_t> bytes = a->save();

    auto b = fresh();
    b->load(bytes);
    for (const auto& [id, v] : values)
        EXPECT_NEAR(b->stored(id), v, 1e-5) << id;
    auto c = fresh();
    for (const auto& [id, v] : values)
        c->set(id, static_cast<float>(b->stored(id)));
    const Channels in = noise(5000, 0.5, 2);
    const Channels x = b->process(in), y = c->process(in);
    EXPECT_EQ(x.left, y.left);
    EXPECT_EQ(x.right, y.right);
}

} // namespace
