/*
 * Exports a CLAP entry and a VST3 factory for Erosion::Plugin, both built from one shared plug-in
 * info.
 */
#include "effects/erosion/Plugin.h"
#include "kiv/clap/Entry.h"
#include "kiv/vst3/Entry.h"

namespace {
constexpr kiv::PluginInfo info{"twErosion", "twErosion", 0xb493fa0d};
}

const clap_plugin_entry clap_entry = kiv::clap::makeEntry<Erosion::Plugin, info>();
extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<Erosion::Plugin, info>();
}
