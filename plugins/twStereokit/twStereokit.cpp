/*
 * Exports the CLAP entry and the VST3 factory for Stereokit::Plugin, both built from one shared
 * plug-in info.
 */
#include "effects/stereokit/Plugin.h"
#include "kiv/clap/Entry.h"
#include "kiv/vst3/Entry.h"

namespace {
constexpr kiv::PluginInfo info{"twStereokit", "twStereokit", 0xb493fa0b};
}

const clap_plugin_entry clap_entry = kiv::clap::makeEntry<Stereokit::Plugin, info>();
extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<Stereokit::Plugin, info>();
}
