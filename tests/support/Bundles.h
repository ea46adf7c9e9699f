#pragma once
// Where the build leaves each plug-in library: tests name a deliverable and
// get the path a host would load.

#include <string>
#include <string_view>

namespace kivtest {

// The folder of the built bundles, as the build sets it.
inline std::string bundleDir() { return KIV_BUNDLE_DIR; }
// twName.clap: the library as a CLAP host loads it.
inline std::string clapPath(std::string_view plugin) { return bundleDir() + "/" + std::string(plugin) + ".clap"; }
// twName.vst3: the bundle folder as a VST3 host is given it.
inline std::string vst3Path(std::string_view plugin) { return bundleDir() + "/" + std::string(plugin) + ".vst3"; }

} // namespace kivtest
