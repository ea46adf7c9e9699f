/*
 * Exports a CLAP entry and a VST3 factory for Crusher::Plugin, both built from one shared plug-in
 * info.
 */
#include "effects/crusher/Plugin.h"
#include "kiv/clap/Entry.h"
#include "kiv/vst3/Entry.h"

namespace {
constexpr kiv::PluginInfo info{"twCrusher", "twCrusher", 0xb493fa02};
}

const clap_plugin_entry clap_entry = kiv::clap::makeEntry<Crusher::Plugin, info>();
extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<Crusher::Plugin, info>();
}
