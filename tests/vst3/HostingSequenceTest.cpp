// Every plug-in library of the build (the deliverables and the test plug-ins)
// driven through the sequences of hosts built on the SDK's hosting code and
// of the validator: loading through IPluginBase, lifecycle, odd rates, buses,
// parameter texts and byte-by-byte state.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"

namespace {

std::vector<std::string> pluginNames()
{
    std::vector<std::string> names;
    std::stringstream in(KIV_VST3_PLUGINS);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty())
            names.push_back(name);
    return names;
}

class HostingSequence : public testing::TestWithParam<std::tuple<std::string, std::size_t>> {};

TEST_P(HostingSequence, FindsNothingWrong)
{
    const auto& [plugin, index] = GetParam();
    const vst3host::Module module(kivtest::vst3Path(plugin));
    for (const std::string& finding : vst3host::sequences()[index].run(module))
        ADD_FAILURE() << plugin << ": " << finding;
}

INSTANTIATE_TEST_SUITE_P(EveryPlugin, HostingSequence,
                         testing::Combine(testing::ValuesIn(pluginNames()),
                                          testing::Range<std::size_t>(0, vst3host::sequences().size())),
                         [](const testing::TestParamInfo<HostingSequence::ParamType>& info) {
                             return std::get<0>(info.param) + "_" +
                                    vst3host::sequences()[std::get<1>(info.param)].name;
                         });

} // namespace
