/*
 * Exports a CLAP entry and a VST3 factory for Chorus::Plugin, both built from one shared plug-in
 * info.
 */
#include "effects/chorus/Plugin.h"
#include "kiv/clap/Entry.h"
#include "kiv/vst3/Entry.h"

namespace {
constexpr kiv::PluginInfo info{"twChorus", "twChorus", 0xb493fa0e};
}

const clap_plugin_entry clap_entry = kiv::clap::makeEntry<Chorus::Plugin, info>();
extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<Chorus::Plugin, info>();
}
