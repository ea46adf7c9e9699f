/*
 * Exports a CLAP entry and a VST3 factory for Pitch::Plugin, both built from one shared plug-in
 * info.
 */
#include "effects/pitch/Plugin.h"
#include "kiv/clap/Entry.h"
#include "kiv/vst3/Entry.h"

namespace {
constexpr kiv::PluginInfo info{"twPitch", "twPitch", 0xb493fa07};
}

const clap_plugin_entry clap_entry = kiv::clap::makeEntry<Pitch::Plugin, info>();
extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<Pitch::Plugin, info>();
}
