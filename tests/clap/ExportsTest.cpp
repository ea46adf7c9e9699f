// Each plug-in library exports its entry points and nothing else: two of our
// plug-ins loaded into one process must not share a framework symbol.
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Plugins.h"

namespace kivtest {
namespace {

// The defined dynamic symbols of a library, as nm lists them.
std::set<std::string> exportedSymbols(const std::string& path)
{
    const std::string command = std::string(KIV_NM) + " -D --defined-only '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    if (!pipe)
        ADD_FAILURE() << "cannot run " << command;
    std::set<std::string> symbols;
    char line[1024];
    while (pipe && std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name)
            symbols.insert(name);
    }
    return symbols;
}

class Exports : public ::testing::TestWithParam<const char*> {};

TEST_P(Exports, OnlyTheEntryPoints)
{
    const std::set<std::string> allowed{"clap_entry", "GetPluginFactory", "ModuleEntry", "ModuleExit"};
    const std::set<std::string> symbols = exportedSymbols(GetParam());
    EXPECT_TRUE(symbols.count("clap_entry"));
    for (const std::string& s : symbols)
        EXPECT_TRUE(allowed.count(s)) << "exported: " << s;
}

INSTANTIATE_TEST_SUITE_P(Libraries, Exports, ::testing::Values(testEffectPath, meteredPath, multiBusPath),
                         [](const auto& info) { return std::to_string(info.index); });

} // namespace
} // namespace kivtest
