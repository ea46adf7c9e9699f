#pragma once

#include <cstdint>

namespace kiv {

// What distinguishes one deliverable from another: its name, its CLAP plug-in
// id and its 32-bit plug-in id (the state chunk id, also inside the VST3 class id).
struct PluginInfo {
    const char* name;
    const char* clapId;
    std::uint32_t id;
};

constexpr const char* vendorName = "Trellwick Engineering";
constexpr const char* vendorUrl = "https://trellwick.example";
constexpr const char* vendorEmail = "support@trellwick.example";
constexpr const char* pluginVersion = "0.9.1";

} // namespace kiv
