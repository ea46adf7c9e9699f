// One state chunk for both standards: the same parameter values give the same
// bytes from VST3 getState and CLAP state save, and a state saved through one
// loads through the other. Every test plug-in library, both ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The parameters every test plug-in has, and a normalised value for each
// that moves it away from its initial value.
struct Setting {
    std::uint32_t id;
    double normalized;
};
const Setting settings[] = {{0, 0.75}, {1, 0.3}, {2, 0.25}, {3, 1.0}, {4, 1.0}, {5, 0.125}, {300, 0.8}};

class CrossFormat : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        module = std::make_unique<vst3host::Module>(kivtest::vst3Path(GetParam()));
        vst3 = module->createInstance();
        ASSERT_TRUE(clap.load(kivtest::clapPath(GetParam())));
        ASSERT_TRUE(clap.create());
    }

    // Sets the same stored values through both standards: VST3 takes the
    // normalised value, CLAP the stored value it maps to,
    // (max - min) * normalised + min in single precision.
    void setBoth()
    {
        kivtest::EventList events;
        for (const Setting& s : settings) {
            ASSERT_EQ(vst3->setNormalized(s.id, s.normalized), Steinberg::kResultOk);
            const auto info = clap.paramInfoById(s.id);
            ASSERT_TRUE(info) << s.id;
            const auto min = static_cast<float>(info->min_value);
            const auto max = static_cast<float>(info->max_value);
            events.paramValue(s.id, (max - min) * static_cast<float>(s.normalized) + min);
        }
        clap.flush(events);
    }

    Bytes saveVst3() const
    {
        auto bytes = vst3->saveState();
        EXPECT_TRUE(bytes);
        return bytes.value_or(Bytes{});
    }
    Bytes saveClap()
    {
        auto bytes = clap.saveState();
        EXPECT_TRUE(bytes);
        return bytes.value_or(Bytes{});
    }

    std::unique_ptr<vst3host::Module> module;
    std::unique_ptr<vst3host::Instance> vst3;
    kivtest::ClapHost clap;
};

TEST_P(CrossFormat, TheSameValuesGiveTheSameBytes)
{
    const Bytes initial = saveVst3();
    ASSERT_FALSE(initial.empty());
    EXPECT_EQ(saveClap(), initial);

    setBoth();
    const Bytes changed = saveVst3();
    EXPECT_NE(changed, initial);
    EXPECT_EQ(saveClap(), changed);
}

TEST_P(CrossFormat, AVst3StateLoadsThroughClap)
{
    for (const Setting& s : settings)
        vst3->setNormalized(s.id, s.normalized);
    const Bytes saved = saveVst3();
    ASSERT_TRUE(clap.loadState(saved));
    EXPECT_EQ(saveClap(), saved);
    for (const Setting& s : settings) {
        const auto info = clap.paramInfoById(s.id);
        const auto value = clap.paramValue(s.id);
        ASSERT_TRUE(info && value);
        const double normalized = (*value - info->min_value) / (info->max_value - info->min_value);
        EXPECT_NEAR(normalized, vst3->normalized(s.id), 1e-6) << s.id;
    }
}

TEST_P(CrossFormat, AClapStateLoadsThroughVst3)
{
    setBoth();
    const Bytes saved = saveClap();
    auto fresh = module->createInstance();
    ASSERT_EQ(fresh->loadState(saved), Steinberg::kResultOk);
    EXPECT_EQ(fresh->saveState(), saved);
    for (const Setting& s : settings)
        EXPECT_NEAR(fresh->normalized(s.id), vst3->normalized(s.id), 1e-6) << s.id;
}

INSTANTIATE_TEST_SUITE_P(TestPlugins, CrossFormat, testing::Values("kivTestEffect", "kivMetered", "kivMultiBus"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
