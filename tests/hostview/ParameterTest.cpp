// Every deliverable's parameters as a host lists them, CLAP and VST3 side by
// side: a new instance stands at the defaults it reports, also once a state
// is loaded; every parameter is automatable; lists and switches step from
// entry to entry and are not modulated; the ends of every range are exactly
// the values shown there.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "kiv/clap/LaterItems.h"
#include <cstdint>
#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/hostview/Players.h"
#include "tests/support/Bundles.h"

namespace hostview {
namespace {

using Steinberg::Vst::ParameterInfo;

// One new instance of a deliverable in each standard.
struct Instances {
    explicit Instances(const std::string& name) : module(kivtest::vst3Path(name)), vst3(module.createInstance())
    {
        if (!clap.load(kivtest::clapPath(name)) || !clap.create())
            throw std::runtime_error("cannot create " + name + " through CLAP");
        if (vst3->initialize() != Steinberg::kResultOk)
            throw std::runtime_error("cannot initialise " + name + " through VST3");
    }

    kivtest::ClapHost clap;
    vst3host::Module module;
    std::unique_ptr<vst3host::Instance> vst3;
};

// The number a text is, when it is one and nothing else.
std::optional<double> number(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double x = std::strtod(text.c_str(), &end);
    return *end == '\0' ? std::optional<double>(x) : std::nullopt;
}

// A VST3 unit (UTF-16) as the UTF-8 that CLAP texts carry.
std::string unitOf(const ParameterInfo& info)
{
    std::string utf8;
    for (const Steinberg::Vst::TChar* c = info.units; *c != 0; ++c) {
        const auto u = static_cast<std::uint32_t>(*c); // units are within the first plane
        if (u < 0x80) {
            utf8 += static_cast<char>(u);
        } else if (u < 0x800) {
            utf8 += static_cast<char>(0xc0 | (u >> 6));
            utf8 += static_cast<char>(0x80 | (u & 0x3f));
        } else {
            utf8 += static_cast<char>(0xe0 | (u >> 12));
            utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3f));
            utf8 += static_cast<char>(0x80 | (u & 0x3f));
        }
    }
    return utf8;
}

class Parameters : public testing::TestWithParam<std::string> {};

TEST_P(Parameters, ANewInstanceStandsAtItsReportedDefaults)
{
    Instances fresh(GetParam());
    ASSERT_EQ(fresh.clap.paramCount(), static_cast<std::uint32_t>(fresh.vst3->controller->getParameterCount()));
    for (std::uint32_t i = 0; i < fresh.clap.paramCount(); ++i) {
        const clap_param_info clap = *fresh.clap.paramInfo(i);
        const ParameterInfo vst3 = fresh.vst3->parameterInfo(static_cast<Steinberg::int32>(i));
        SCOPED_TRACE(clap.name);
        EXPECT_EQ(fresh.clap.paramValue(clap.id), std::optional<double>(clap.default_value));
        EXPECT_EQ(fresh.vst3->normalized(vst3.id), vst3.defaultNormalizedValue);
    }
}

// Defaults stay what the effect was constructed with: a loaded state (every
// parameter at the end of its range furthest from its default) moves the
// values only.
TEST_P(Parameters, DefaultsOutliveALoadedState)
{
    Instances fresh(GetParam());
    Instances source(GetParam());
    kivtest::EventList far;
    for (std::uint32_t i = 0; i < source.clap.paramCount(); ++i) {
        const clap_param_info p = *source.clap.paramInfo(i);
        const bool nearMin = p.default_value - p.min_value < p.max_value - p.default_value;
        far.paramValue(p.id, nearMin ? p.max_value : p.min_value);
    }
    source.clap.flush(far);
    const std::optional<std::vector<std::uint8_t>> state = source.clap.saveState();
    ASSERT_TRUE(state);

    Instances loaded(GetParam());
    ASSERT_TRUE(loaded.clap.loadState(*state));
    ASSERT_EQ(loaded.vst3->loadState(*state), Steinberg::kResultOk);
    for (std::uint32_t i = 0; i < fresh.clap.paramCount(); ++i) {
        const clap_param_info before = *fresh.clap.paramInfo(i);
        const clap_param_info after = *loaded.clap.paramInfo(i);
        SCOPED_TRACE(before.name);
        EXPECT_EQ(after.default_value, before.default_value);
        EXPECT_EQ(loaded.clap.paramValue(after.id), source.clap.paramValue(after.id));
        const auto index = static_cast<Steinberg::int32>(i);
        EXPECT_EQ(loaded.vst3->parameterInfo(index).defaultNormalizedValue,
                  fresh.vst3->parameterInfo(index).defaultNormalizedValue);
    }
}

// Every control is automatable, and both standards agree on which controls
// are stepped. A list (a switch too) is stepped from entry to entry in both,
// one VST3 step per entry and the same text at each step, and CLAP marks it as
// an enumeration that is not modulated.
TEST_P(Parameters, EveryControlIsAutomatableAndListsStepThroughTheirEntries)
{
    Instances plugin(GetParam());
    for (std::uint32_t i = 0; i < plugin.clap.paramCount(); ++i) {
        const clap_param_info clap = *plugin.clap.paramInfo(i);
        const ParameterInfo vst3 = plugin.vst3->parameterInfo(static_cast<Steinberg::int32>(i));
        SCOPED_TRACE(clap.name);
        ASSERT_EQ(vst3.id, clap.id);
        EXPECT_NE(clap.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u);
        EXPECT_NE(vst3.flags & ParameterInfo::kCanAutomate, 0);

        const bool list = (vst3.flags & ParameterInfo::kIsList) != 0;
        EXPECT_EQ((clap.flags & CLAP_PARAM_IS_ENUM) != 0, list);
        if (!list) {
            // Stepped in both standards or in neither: a whole-number
            // parameter steps from number to number.
            const bool stepped = (clap.flags & CLAP_PARAM_IS_STEPPED) != 0;
            EXPECT_EQ(vst3.stepCount, stepped ? std::lround(clap.max_value - clap.min_value) : 0);
            EXPECT_NE(clap.flags & CLAP_PARAM_IS_MODULATABLE, 0u);
            continue;
        }
        EXPECT_NE(clap.flags & CLAP_PARAM_IS_STEPPED, 0u);
        EXPECT_EQ(clap.flags & CLAP_PARAM_IS_MODULATABLE, 0u);
        ASSERT_EQ(vst3.stepCount, std::lround(clap.max_value - clap.min_value));
        ASSERT_GT(vst3.stepCount, 0);
        std::set<std::string> texts;
        for (Steinberg::int32 k = 0; k <= vst3.stepCount; ++k) {
            const std::string text = plugin.vst3->text(vst3.id, static_cast<double>(k) / vst3.stepCount);
            EXPECT_EQ(plugin.clap.valueToText(clap.id, clap.min_value + k), text + " " + unitOf(vst3))
                << "entry " << k;
            texts.insert(text);
        }
        EXPECT_EQ(texts.size(), static_cast<std::size_t>(vst3.stepCount) + 1) << "every step its own entry";
    }
}

// The plain value at normalised 0 and 1 is the shown minimum and maximum:
// it maps back to 0 and 1 exactly, it is the number shown there (when a
// number is shown), and CLAP shows and reads its range ends the same way.
TEST_P(Parameters, RangeEndsAreTheShownEnds)
{
    Instances plugin(GetParam());
    for (std::uint32_t i = 0; i < plugin.clap.paramCount(); ++i) {
        const clap_param_info clap = *plugin.clap.paramInfo(i);
        const ParameterInfo vst3 = plugin.vst3->parameterInfo(static_cast<Steinberg::int32>(i));
        if ((vst3.flags & ParameterInfo::kIsList) != 0)
            continue;
        SCOPED_TRACE(clap.name);
        for (const double end : {0.0, 1.0}) {
            const double clapEnd = end == 0.0 ? clap.min_value : clap.max_value;
            const double plain = plugin.vst3->controller->normalizedParamToPlain(vst3.id, end);
            EXPECT_EQ(plugin.vst3->controller->plainParamToNormalized(vst3.id, plain), end) << "plain " << plain;
            const std::string text = plugin.vst3->text(vst3.id, end);
            if (const std::optional<double> shown = number(text)) {
                EXPECT_EQ(static_cast<float>(plain), static_cast<float>(*shown)) << "shown as " << text;
            }
            const std::optional<std::string> clapText = plugin.clap.valueToText(clap.id, clapEnd);
            EXPECT_EQ(clapText, text + " " + unitOf(vst3));
            if (const std::optional<double> back = plugin.clap.textToValue(clap.id, clapText->c_str())) {
                EXPECT_EQ(*back, clapEnd) << "CLAP reads '" << *clapText << "'";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Parameters, testing::ValuesIn(deliverables()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace hostview
