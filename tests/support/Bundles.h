#pragma once
// Where the build leaves each plug-in library, and which ones it builds: tests
// name a plug-in and get the path a host would load. The build sets the
// folder (KIV_BUNDLE_DIR) and the list of every kiv_add_plugin target
// (KIV_BUILT_PLUGINS, comma-separated) on kiv_test_support.

#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kivtest {

// The folder of the built bundles.
inline std::string bundleDir() { return KIV_BUNDLE_DIR; }
// twName.clap: the library as a CLAP host loads it.
inline std::string clapPath(std::string_view plugin) { return bundleDir() + "/" + std::string(plugin) + ".clap"; }
// twName.vst3: the bundle folder as a VST3 host is given it.
inline std::string vst3Path(std::string_view plugin) { return bundleDir() + "/" + std::string(plugin) + ".vst3"; }
// The library file inside the VST3 bundle (the same library as the .clap).
inline std::string libraryPath(std::string_view plugin)
{
#ifdef _WIN32
    return vst3Path(plugin) + "/Contents/x86_64-win/" + std::string(plugin) + ".vst3";
#else
    return vst3Path(plugin) + "/Contents/x86_64-linux/" + std::string(plugin) + ".so";
#endif
}

#ifdef KIV_BUILT_PLUGINS
// Every plug-in library of the build: the deliverables and the test plug-ins.
inline std::vector<std::string> builtPlugins()
{
    std::vector<std::string> names;
    std::stringstream in(KIV_BUILT_PLUGINS);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty())
            names.push_back(name);
    return names;
}

// The deliverables alone (their names start with "tw").
inline std::vector<std::string> builtDeliverables()
{
    std::vector<std::string> names;
    for (std::string& name : builtPlugins())
        if (name.rfind("tw", 0) == 0)
            names.push_back(std::move(name));
    return names;
}
#endif

} // namespace kivtest
