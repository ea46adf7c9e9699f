/*
 * Exports the CLAP entry and the VST3 factory for Staticut::Plugin, both built from one shared
 * plug-in info.
 */
#include "effects/staticut/Plugin.h"
#include "kiv/clap/Entry.h"
#include "kiv/vst3/Entry.h"

namespace {
constexpr kiv::PluginInfo info{"twStaticut", "twStaticut", 0xb493fa01};
}

const clap_plugin_entry clap_entry = kiv::clap::makeEntry<Staticut::Plugin, info>();
extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<Staticut::Plugin, info>();
}
