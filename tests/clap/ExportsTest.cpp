// Each plug-in library exports its entry points and nothing else: two of our
// plug-ins loaded into one process must not share a framework symbol.
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

class Exports : public ::testing::TestWithParam<std::string> {};

TEST_P(Exports, OnlyTheEntryPoints)
{
#ifdef _WIN32
    GTEST_SKIP() << "reads ELF dynamic symbols";
#endif
    const std::set<std::string> allowed{"clap_entry", "GetPluginFactory", "ModuleEntry", "ModuleExit"};
    const std::set<std::string> symbols = exportedSymbols(GetParam());
    EXPECT_TRUE(symbols.count("clap_entry"));
    for (const std::string& s : symbols)
        EXPECT_TRUE(allowed.count(s)) << "exported: " << s;
}

// Every plug-in library of the build: the test plug-ins and the deliverables.
std::vector<std::string> libraries()
{
    std::vector<std::string> paths;
    for (const std::string& plugin : builtPlugins())
        paths.push_back(clapPath(plugin));
    return paths;
}

std::string fileStem(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return file.substr(0, file.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Libraries, Exports, ::testing::ValuesIn(libraries()),
                         [](const auto& info) { return fileStem(info.param); });

} // namespace
} // namespace kivtest
