/*
 * Exports a CLAP entry and a VST3 factory for Comp::Plugin, both built from one shared plug-in
 * info.
 */
#include "effects/comp/Plugin.h"
#include "kiv/clap/Entry.h"
#include "kiv/vst3/Entry.h"

namespace {
constexpr kiv::PluginInfo info{"twComp", "com.trellwick.twcomp", 0xc493fa0f};
}

const clap_plugin_entry clap_entry = kiv::clap::makeEntry<Comp::Plugin, info>();
extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<Comp::Plugin, info>();
}
