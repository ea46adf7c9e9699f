// Every deliverable's parameter table and texts as the CLAP and the VST3 test
// hosts see them, from its row.

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/deliverables/Hosts.h"

namespace {

using namespace kivtest;

// The normalised value VST3 shows for a stored value: (stored - min) / (max - min)
// in single precision.
double normalised(const ParamRow& p, float stored) { return static_cast<double>((stored - p.min) / (p.max - p.min)); }

// VST3 steps a list from entry to entry and a whole-number parameter from
// number to number; the other kinds are continuous.
Steinberg::int32 stepCount(const ParamRow& p)
{
    // A list steps from entry to entry, so its step count is the entry count less one. For
    // example, Chorus Type has six entries, giving 5.
    if (p.kind == kiv::List)
        return static_cast<Steinberg::int32>(p.entries.size()) - 1;
    // A Stepped parameter counts whole numbers between min and max, rounded, so min 0 and max 4
    // give 4. A Continuous parameter gives 0.
    return p.kind == kiv::Stepped ? static_cast<Steinberg::int32>(std::lround(p.max - p.min)) : 0;
}

// Searches the row's parameters by id and throws std::out_of_range for an id the row does not
// list, so a probe with a stray id fails its test instead of reading another row.
const ParamRow& paramOf(const Deliverable& row, std::uint32_t id)
{
    for (const ParamRow& p : row.parameters)
        if (p.id == id)
            return p;
    throw std::out_of_range("the row has no parameter " + std::to_string(id));
}

// UTF-8 (up to three-byte sequences) as UTF-16, as VST3 carries names and units.
std::u16string utf16(const char* text)
{
    std::u16string out;
    // Each lead byte picks the sequence length: below 0x80 one byte, below 0xe0 two, otherwise
    // three. For example, bytes 0xC2 0xB5 give ((0x02)<<6)|0x35 = 0xB5.
    for (const auto* s = reinterpret_cast<const unsigned char*>(text); *s != 0;) {
        if (*s < 0x80) {
            out.push_back(*s++);
        } else if (*s < 0xe0) {
            out.push_back(static_cast<char16_t>(((s[0] & 0x1f) << 6) | (s[1] & 0x3f)));
            s += 2;
        } else {
            out.push_back(static_cast<char16_t>(((s[0] & 0x0f) << 12) | ((s[1] & 0x3f) << 6) | (s[2] & 0x3f)));
            s += 3;
        }
    }
    return out;
}

// Each instance receives one Entry from allEntries(), and row() dereferences that entry's
// Deliverable.
class Parameters : public ::testing::TestWithParam<Entry> {
protected:
    const Deliverable& row() const { return *GetParam().row; }
};

TEST_P(Parameters, ClapListsTheTable)
{
    ClapDriver clap(clapPath(row().name));
    // The count is asserted first, so the loop never asks the host for an index past its table;
    // the row's order must match the plug-in's listing order.
    ASSERT_EQ(clap.host.paramCount(), row().parameters.size());
    for (std::uint32_t i = 0; i < row().parameters.size(); ++i) {
        const ParamRow& p = row().parameters[i];
        SCOPED_TRACE(p.name);
        const std::optional<clap_param_info> info = clap.host.paramInfo(i);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->id, p.id);
        EXPECT_STREQ(info->name, p.name);
        // Both Stepped and List parameters carry CLAP's stepped flag. Only automatable non-list
        // parameters are modulatable, and only lists are enums.
        EXPECT_EQ((info->flags & CLAP_PARAM_IS_STEPPED) != 0, p.kind != kiv::Continuous);
        EXPECT_EQ((info->flags & CLAP_PARAM_IS_AUTOMATABLE) != 0, p.automatable);
        EXPECT_EQ((info->flags & CLAP_PARAM_IS_MODULATABLE) != 0, p.automatable && p.kind != kiv::List);
        EXPECT_EQ((info->flags & CLAP_PARAM_IS_ENUM) != 0, p.kind == kiv::List);
        EXPECT_EQ(info->min_value, p.min);
        EXPECT_EQ(info->max_value, p.max);
        EXPECT_EQ(info->default_value, p.initial);
        // The live value right after loading must already be the initial value, not just the
        // advertised default.
        EXPECT_EQ(clap.host.paramValue(p.id), std::optional<double>(p.initial));
    }
}

TEST_P(Parameters, Vst3ListsTheTable)
{
    Vst3Driver<float> vst3(vst3Path(row().name));
    ASSERT_EQ(vst3.plugin->controller->getParameterCount(), static_cast<Steinberg::int32>(row().parameters.size()));
    for (std::size_t i = 0; i < row().parameters.size(); ++i) {
        const ParamRow& p = row().parameters[i];
        SCOPED_TRACE(p.name);
        // Indexes are listing positions, so row order must match the controller's order just as it
        // does for CLAP.
        const Steinberg::Vst::ParameterInfo info = vst3.plugin->parameterInfo(static_cast<Steinberg::int32>(i));
        EXPECT_EQ(info.id, p.id);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.title)), utf16(p.name));
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.units)), utf16(p.unit));
        EXPECT_EQ((info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate) != 0, p.automatable);
        EXPECT_EQ((info.flags & Steinberg::Vst::ParameterInfo::kIsList) != 0, p.kind == kiv::List);
        EXPECT_EQ(info.stepCount, stepCount(p));
        // Exact equality, so the plug-in's normalised default must round as the single-precision
        // formula in normalised() does. For example, Chorus Width initial 100 in 0..200 gives 0.5.
        EXPECT_EQ(info.defaultNormalizedValue, normalised(p, p.initial));
        EXPECT_EQ(vst3.plugin->normalized(p.id), normalised(p, p.initial));
    }
}

TEST_P(Parameters, ClapShowsAndReadsTexts)
{
    ClapDriver clap(clapPath(row().name));
    for (const ShownProbe& probe : row().shown) {
        const ParamRow& p = paramOf(row(), probe.id);
        // CLAP text carries the unit after a space. For example, Chorus Offset 12.34 should read
        // "12.3 ms". A parameter with an empty unit still expects the trailing space.
        EXPECT_EQ(clap.host.valueToText(probe.id, probe.stored), std::string(probe.text) + " " + p.unit)
            << p.name << " at " << probe.stored;
    }
    // Every list entry is checked with its index as the stored value, covering each entry and not
    // only the shown probes.
    for (const ParamRow& p : row().parameters)
        for (std::size_t e = 0; e < p.entries.size(); ++e)
            EXPECT_EQ(clap.host.valueToText(p.id, static_cast<double>(e)), std::string(p.entries[e]) + " " + p.unit)
                << p.name;
    for (const ParseProbe& probe : row().parsed) {
        const std::optional<double> value = clap.host.textToValue(probe.id, probe.text);
        ASSERT_TRUE(value) << probe.text;
        // CLAP hands back a double, which only has to round to the row's float stored value.
        EXPECT_EQ(static_cast<float>(*value), probe.stored) << probe.text;
    }
}

TEST_P(Parameters, Vst3ShowsAndReadsTexts)
{
    Vst3Driver<float> vst3(vst3Path(row().name));
    for (const ShownProbe& probe : row().shown) {
        const ParamRow& p = paramOf(row(), probe.id);
        // VST3 text has no unit, and the value goes in normalised from the probe's stored value.
        EXPECT_EQ(vst3.plugin->text(probe.id, normalised(p, probe.stored)), probe.text) << p.name << " at " << probe.stored;
    }
    for (const ParamRow& p : row().parameters)
        for (std::size_t e = 0; e < p.entries.size(); ++e)
            EXPECT_EQ(vst3.plugin->text(p.id, normalised(p, static_cast<float>(e))), p.entries[e]) << p.name;
    for (const ParseProbe& probe : row().parsed) {
        const std::optional<double> value = vst3.plugin->valueOf(probe.id, probe.text);
        ASSERT_TRUE(value) << probe.text;
        // VST3 parses into a normalised value, which must equal the exact normalised form of the
        // expected stored value.
        EXPECT_EQ(*value, normalised(paramOf(row(), probe.id), probe.stored)) << probe.text;
    }
}

// One instance per entry in allEntries(), each named by entryName.
INSTANTIATE_TEST_SUITE_P(Rows, Parameters, ::testing::ValuesIn(allEntries()), entryName);

} // namespace
