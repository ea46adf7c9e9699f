/*
 * Exports a CLAP entry and a VST3 factory for Clipper::Plugin, both built from one shared plug-in
 * info.
 */
#include "effects/clipper/Plugin.h"
#include "kiv/clap/Entry.h"
#include "kiv/vst3/Entry.h"

namespace {
constexpr kiv::PluginInfo info{"twClipper", "twClipper", 0xb493fa0a};
}

const clap_plugin_entry clap_entry = kiv::clap::makeEntry<Clipper::Plugin, info>();
extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<Clipper::Plugin, info>();
}
