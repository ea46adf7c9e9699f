/*
 * Exports a CLAP entry and a VST3 factory for Reverb::Plugin, both built from one shared plug-in
 * info.
 */
#include "effects/reverb/Plugin.h"
#include "kiv/clap/Entry.h"
#include "kiv/vst3/Entry.h"

namespace {
constexpr kiv::PluginInfo info{"twReverb", "twReverb", 0xb493fa08};
}

const clap_plugin_entry clap_entry = kiv::clap::makeEntry<Reverb::Plugin, info>();
extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<Reverb::Plugin, info>();
}
