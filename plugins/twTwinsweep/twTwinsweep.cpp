// twTwinsweep: the multimode filter effect as a VST3 and a CLAP plug-in.
#include "effects/modfilter/Plugin.h"
#include "kiv/clap/Entry.h"
#include "kiv/vst3/Entry.h"

namespace {
constexpr kiv::PluginInfo info{"twTwinsweep", "twTwinsweep", 0xb493fa0c};
}

const clap_plugin_entry clap_entry = kiv::clap::makeEntry<ModFilter::Plugin, info>();

extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<ModFilter::Plugin, info>();
}
