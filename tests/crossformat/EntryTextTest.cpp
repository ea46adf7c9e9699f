// A list entry typed as it is shown selects that entry: every whole value of
// every stepped parameter, written to text by the plug-in, reads back as the
// same value through both standards, also in other case and with spaces
// around it. Every plug-in library of the build.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"

namespace {

std::vector<std::string> builtPlugins()
{
    std::vector<std::string> names;
    std::stringstream in(KIV_ENTRY_TEXT_PLUGINS);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty())
            names.push_back(name);
    return names;
}

// The same text as a user might type it: other case, spaces around.
std::string retyped(const std::string& text)
{
    std::string out = "  ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        out += static_cast<char>(i % 2 == 0 ? std::toupper(c) : std::tolower(c));
    }
    return out + " ";
}

class EntryText : public testing::TestWithParam<std::string> {};

TEST_P(EntryText, ClapTypedEntryTextSelectsThatEntry)
{
    kivtest::ClapHost clap;
    ASSERT_TRUE(clap.load(kivtest::clapPath(GetParam())));
    ASSERT_TRUE(clap.create());
    for (std::uint32_t i = 0; i < clap.paramCount(); ++i) {
        const clap_param_info info = *clap.paramInfo(i);
        if ((info.flags & CLAP_PARAM_IS_STEPPED) == 0)
            continue;
        for (double v = std::ceil(info.min_value); v <= info.max_value; v += 1.0) {
            const std::string text = *clap.valueToText(info.id, v);
            EXPECT_EQ(clap.textToValue(info.id, text.c_str()), v) << info.name << " '" << text << "'";
            EXPECT_EQ(clap.textToValue(info.id, retyped(text).c_str()), v) << info.name << " '" << text << "'";
        }
    }
}

TEST_P(EntryText, Vst3TypedEntryTextSelectsThatEntry)
{
    // Which ids are stepped, and their stored ranges, come from the CLAP side
    // of the same library.
    kivtest::ClapHost clap;
    ASSERT_TRUE(clap.load(kivtest::clapPath(GetParam())));
    ASSERT_TRUE(clap.create());
    vst3host::Module module(kivtest::vst3Path(GetParam()));
    auto vst3 = module.createInstance();
    for (std::uint32_t i = 0; i < clap.paramCount(); ++i) {
        const clap_param_info info = *clap.paramInfo(i);
        if ((info.flags & CLAP_PARAM_IS_STEPPED) == 0)
            continue;
        const auto min = static_cast<float>(info.min_value);
        const auto max = static_cast<float>(info.max_value);
        for (double v = std::ceil(info.min_value); v <= info.max_value; v += 1.0) {
            const double normalized = static_cast<double>((static_cast<float>(v) - min) / (max - min));
            const std::string text = vst3->text(info.id, normalized);
            EXPECT_EQ(vst3->valueOf(info.id, text), normalized) << info.name << " '" << text << "'";
            EXPECT_EQ(vst3->valueOf(info.id, retyped(text)), normalized) << info.name << " '" << text << "'";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, EntryText, testing::ValuesIn(builtPlugins()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
