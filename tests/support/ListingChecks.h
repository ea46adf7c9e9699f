#pragma once
// What a host lists of a built plug-in, checked against a test's table: the
// parameters in listing order with their ranges, defaults and kinds, and the
// texts shown for values. One table per standard; the effect's host tests
// hold the tables, these checks are shared.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Player.h"
#include "tests/support/Stereo.h"

namespace kivtest {

// CLAP: the parameter info, with min, max and value in stored units.
struct ClapParam {
    std::uint32_t id;
    const char* name;
    double min, max, value;
    bool stepped;
};

// Value (CLAP: stored; VST3: normalised) and its text.
struct ValueText {
    std::uint32_t id;
    double value;
    const char* text;
};

inline void expectClapParameters(const ClapHost& host, std::span<const ClapParam> expected)
{
    ASSERT_EQ(host.paramCount(), expected.size());
    for (std::uint32_t i = 0; i < expected.size(); ++i) {
        const clap_param_info info = *host.paramInfo(i);
        EXPECT_EQ(info.id, expected[i].id) << i;
        EXPECT_STREQ(info.name, expected[i].name) << i;
        EXPECT_EQ(info.min_value, expected[i].min) << i;
        EXPECT_EQ(info.max_value, expected[i].max) << i;
        EXPECT_EQ(*host.paramValue(info.id), expected[i].value) << i;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, expected[i].stepped) << i;
        EXPECT_NE(info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u) << i;
    }
}

inline void expectClapTexts(const ClapHost& host, std::span<const ValueText> texts)
{
    for (const ValueText& t : texts)
        EXPECT_EQ(*host.valueToText(t.id, t.value), t.text) << t.id << " " << t.value;
}

// VST3: the parameter info; a list parameter has kIsList.
struct Vst3Param {
    std::uint32_t id;
    const char* name;
    const char* unit;
    bool list;
};

inline void expectVst3Parameters(const vst3host::Instance& plugin, std::span<const Vst3Param> expected)
{
    ASSERT_EQ(plugin.controller->getParameterCount(), static_cast<Steinberg::int32>(expected.size()));
    for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
        const Steinberg::Vst::ParameterInfo info = plugin.parameterInfo(i);
        const Vst3Param& e = expected[static_cast<std::size_t>(i)];
        EXPECT_EQ(info.id, e.id) << i;
        EXPECT_EQ(vst3host::narrow(info.title), e.name) << i;
        EXPECT_EQ(vst3host::narrow(info.units), e.unit) << i;
        EXPECT_EQ((info.flags & Steinberg::Vst::ParameterInfo::kIsList) != 0, e.list) << i;
        EXPECT_NE(info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate, 0) << i;
    }
}

inline void expectVst3Texts(const vst3host::Instance& plugin, std::span<const ValueText> texts)
{
    for (const ValueText& t : texts)
        EXPECT_EQ(plugin.text(t.id, t.value), t.text) << t.id << " " << t.value;
}

// A typed value for the state round trip.
struct Typed {
    std::uint32_t id;
    const char* text;
};

// A player given these typed values (and one short block to take them) saves
// its state; a fresh player loads it, `check(loaded)` reads what it holds, and
// from their rest states the two sound alike on `in`.
template <class Driver, class Check>
void expectStateRoundTrip(std::string_view plugin, std::span<const Typed> values, const Stereo& in, Check&& check)
{
    Player<Driver> saved(plugin);
    for (const Typed& v : values)
        saved.set(v.id, v.text);
    saved.run(Stereo(16));
    const std::vector<std::uint8_t> bytes = saved.save();

    Player<Driver> loaded(plugin);
    ASSERT_TRUE(loaded.load(bytes));
    check(loaded);
    loaded.run(Stereo(16));
    saved.restart();
    loaded.restart();
    EXPECT_EQ(loaded.run(in).left, saved.run(in).left);
}

} // namespace kivtest
