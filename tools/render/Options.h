#pragma once
// Command line of the render tool.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace render {

struct Options {
    std::string plugin;
    std::string input;
    std::string output;
    std::string pluginId;                                   // empty: the factory's first
    std::vector<std::pair<std::string, std::string>> params; // (id or name, value text)
    std::uint32_t blockSize = 512;
    double tailSeconds = 0.0;
    double tempo = 120.0;
    bool listParams = false;
    bool help = false;
};

extern const char* const usage;

// Parses argv[1..argc); on failure returns nothing and sets error.
std::optional<Options> parseOptions(int argc, const char* const* argv, std::string& error);

} // namespace render
