/*
 * Reads the plug-in list from KIV_REALTIME_PLUGINS and builds each plug-in's bundle path under
 * KIV_BUNDLE_DIR.
 */
#include "tests/realtime/PluginList.h"

#include <cstdint>
#include <sstream>

namespace realtime {

std::vector<std::string> pluginNames()
{
    std::vector<std::string> names;
    std::stringstream in(KIV_REALTIME_PLUGINS);
    // Splits on commas and drops empty entries, so "a,,b," gives {"a", "b"}.
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty())
            names.push_back(name);
    return names;
}

// For plugin "x" this gives KIV_BUNDLE_DIR + "/x.clap". vst3Path below does the same with ".vst3".
std::string clapPath(const std::string& plugin) { return std::string(KIV_BUNDLE_DIR) + "/" + plugin + ".clap"; }

std::string vst3Path(const std::string& plugin) { return std::string(KIV_BUNDLE_DIR) + "/" + plugin + ".vst3"; }

float noise(int channel, std::uint32_t frame)
{
    std::uint32_t x = frame * 2654435761u + static_cast<std::uint32_t>(channel) * 40503u + 977u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return static_cast<float>(x >> 8) / 16777216.0f - 0.5f;
}

} // namespace realtime
