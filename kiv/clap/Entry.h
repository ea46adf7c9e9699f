#pragma once
// The CLAP entry of a deliverable: `clap_entry`, its plug-in factory and the
// one descriptor. A deliverable's entry unit writes
//
//   const clap_plugin_entry clap_entry = kiv::clap::makeEntry<X::Plugin, info>();
//
// with `info` a constexpr kiv::PluginInfo (name, CLAP id, chunk id).

#include <cstdint>
#include <cstring>
#include <new>

#include <clap/entry.h>
#include <clap/plugin-factory.h>
#include <clap/plugin-features.h>

#include "kiv/PluginInfo.h"
#include "kiv/clap/Callbacks.h"
#include "kiv/clap/Plugin.h"
#include "kiv/clap/Version.h"

namespace kiv::clap {

template <class T, const PluginInfo& Info>
struct Factory {
    static inline const char* features[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_STEREO, nullptr};

    static constexpr clap_plugin_descriptor descriptor{
        version, Info.clapId, Info.name, vendorName, vendorUrl, "", "", pluginVersion, "", features};

    // Any thread: the path is not needed.
    static bool init(const char*) { return true; }
    // Any thread.
    static void deinit() {}

    // Any thread: the plug-in factory, compared as a whole string.
    static const void* getFactory(const char* id)
    {
        return id != nullptr && std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
    }

    // Main thread.
    static std::uint32_t pluginCount(const clap_plugin_factory*) { return 1; }
    // Main thread: the one descriptor, whatever the index.
    static const clap_plugin_descriptor* pluginDescriptor(const clap_plugin_factory*, std::uint32_t)
    {
        return &descriptor;
    }

    // Main thread. Null unless the id matches ours over at most 64 characters,
    // and when the effect cannot be constructed. The host's functions are not
    // called before init.
    static const clap_plugin* createPlugin(const clap_plugin_factory*, const clap_host* host, const char* id)
    {
        if (id == nullptr || std::strncmp(id, descriptor.id, 64) != 0)
            return nullptr;
        try {
            auto* adapter = new Plugin<T>(host, &descriptor, Info.id);
            Callbacks<T>::fill(adapter->clapPlugin);
            return &adapter->clapPlugin;
        } catch (...) {
            return nullptr;
        }
    }

    static constexpr clap_plugin_factory factory{&pluginCount, &pluginDescriptor, &createPlugin};
};

template <class T, const PluginInfo& Info>
constexpr clap_plugin_entry makeEntry()
{
    using F = Factory<T, Info>;
    return clap_plugin_entry{version, &F::init, &F::deinit, &F::getFactory};
}

} // namespace kiv::clap
