/*
 * Exports the CLAP entry and the VST3 factory for Bandcleave::Plugin, both built from the same
 * plug-in info object.
 */
#include "effects/bandcleave/Plugin.h"
#include "kiv/clap/Entry.h"
#include "kiv/vst3/Entry.h"

namespace {
constexpr kiv::PluginInfo info{"twBandcleave", "twBandcleave", 0xb493fa09};
}

const clap_plugin_entry clap_entry = kiv::clap::makeEntry<Bandcleave::Plugin, info>();
extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<Bandcleave::Plugin, info>();
}
