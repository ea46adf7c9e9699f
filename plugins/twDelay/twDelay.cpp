/*
 * Exports a CLAP entry and a VST3 factory for Delay::Plugin, both built from one shared plug-in
 * info.
 */
#include "effects/delay/Plugin.h"
#include "kiv/clap/Entry.h"
#include "kiv/vst3/Entry.h"

namespace {
constexpr kiv::PluginInfo info{"twDelay", "twDelay", 0xb493fa03};
}

const clap_plugin_entry clap_entry = kiv::clap::makeEntry<Delay::Plugin, info>();
extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<Delay::Plugin, info>();
}
