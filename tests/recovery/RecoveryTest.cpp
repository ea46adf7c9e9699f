// Recovery from non-finite audio: every deliverable, at its defaults and at its
// heavy setting, gets a block of NaN, +inf or -inf, or one lone NaN sample,
// through the CLAP test host; from the next block of finite input on, every
// output sample is finite again, also once the longest delay has passed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tools/heavy/HeavySettings.h"
#include "kiv/dsp/Random.h"
#include "tests/hosts/clap/ClapHost.h"
#include "tests/support/Bundles.h"

namespace {

std::vector<std::string> deliverables()
{
    std::vector<std::string> names;
    // Entries are comma-separated. rfind at position 0 is a prefix test, so only names starting
    // with "tw" are kept.
    std::stringstream in(KIV_RECOVERY_PLUGINS);
    for (std::string name; std::getline(in, name, ',');)
        if (name.rfind("tw", 0) == 0)
            names.push_back(name);
    return names;
}

// A whole block of NaN, +inf or -inf, or a single NaN sample in otherwise finite noise.
enum class Bad { NaN, PlusInf, MinusInf, LoneNaN };

struct Case {
    std::string plugin;
    bool heavy;
    Bad bad;
};

// Each deliverable gives 2 settings × 4 bad inputs = 8 cases.
std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const std::string& plugin : deliverables())
        for (const bool heavy : {false, true})
            for (const Bad bad : {Bad::NaN, Bad::PlusInf, Bad::MinusInf, Bad::LoneNaN})
                all.push_back({plugin, heavy, bad});
    return all;
}

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    // The array order must match the enum, since it is indexed by the enum's value. A case reads,
    // for example, plugin + "_heavy_LoneNaN".
    const char* bad[] = {"NaN", "PlusInf", "MinusInf", "LoneNaN"};
    return info.param.plugin + (info.param.heavy ? "_heavy_" : "_defaults_") + bad[static_cast<int>(info.param.bad)];
}

constexpr std::uint32_t frames = 256;

class Recovery : public testing::TestWithParam<Case> {
protected:
    // Overwrites every sample of every channel, so nothing from the bad block stays in the input.
    void fillNoise(kivtest::Audio& ports)
    {
        for (kivtest::Port& port : ports)
            for (std::vector<float>& channel : port.channels)
                for (float& s : channel)
                    s = static_cast<float>(0.5 * random.next());
    }

    static bool allFinite(const kivtest::Audio& ports)
    {
        for (const kivtest::Port& port : ports)
            for (const std::vector<float>& channel : port.channels)
                for (const float s : channel)
                    if (!std::isfinite(s))
                        return false;
        return true;
    }

    // A fixed seed: each case's fixture starts the same noise sequence.
    kiv::Random random{0xa3c4dea366f5c3a1u};
};

TEST_P(Recovery, FiniteInputGivesFiniteOutputFromTheNextBlockOn)
{
    const Case& c = GetParam();
    kivtest::ClapHost host;
    ASSERT_TRUE(host.load(kivtest::clapPath(c.plugin)));
    ASSERT_TRUE(host.create());
    ASSERT_TRUE(host.activate(48000.0));

    kivtest::EventList settings;
    if (c.heavy)
        for (const kivheavy::Setting& s : kivheavy::heavySetting(c.plugin)) {
            const auto value = host.textToValue(s.id, s.text);
            ASSERT_TRUE(value) << s.id << " '" << s.text << "'";
            settings.paramValue(s.id, *value);
        }

    kivtest::Audio in = kivtest::stereoPorts(host.portCount(true), frames);
    kivtest::Audio out = kivtest::stereoPorts(host.portCount(false), frames);
    // Eight finite blocks first. The settings go only with block 0, so the plug-in runs in its
    // state before the bad block comes.
    for (int block = 0; block < 8; ++block) {
        fillNoise(in);
        ASSERT_EQ(host.processBlock(in, out, block == 0 ? settings : kivtest::EventList{}).status,
                  CLAP_PROCESS_CONTINUE);
    }

    fillNoise(in);
    const float inf = std::numeric_limits<float>::infinity();
    // LoneNaN falls through to NaN here, and only its placement differs below.
    const float value = c.bad == Bad::PlusInf ? inf : c.bad == Bad::MinusInf ? -inf : std::nanf("");
    if (c.bad == Bad::LoneNaN) {
        // Port 0, channel 0, sample 100, well inside the 256-frame block.
        in[0].channels[0][100] = value;
    } else {
        for (kivtest::Port& port : in)
            for (std::vector<float>& channel : port.channels)
                std::fill(channel.begin(), channel.end(), value);
    }
    // The bad block's own output is not checked, only that processing continues.
    ASSERT_EQ(host.processBlock(in, out).status, CLAP_PROCESS_CONTINUE);

    // Five seconds: longer than any delay line of the suite.
    for (int block = 0; block < 5 * 48000 / static_cast<int>(frames); ++block) {
        fillNoise(in);
        ASSERT_EQ(host.processBlock(in, out).status, CLAP_PROCESS_CONTINUE);
        // The loop runs 5 × 48000 / 256 = 937 blocks (integer division), and every one must be
        // fully finite, not just the first.
        ASSERT_TRUE(allFinite(out)) << "block " << block << " after the bad one";
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Recovery, testing::ValuesIn(cases()), caseName);

} // namespace
