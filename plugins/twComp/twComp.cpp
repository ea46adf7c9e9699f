#include "effects/comp/Plugin.h"
#include "kiv/vst3/Entry.h"

namespace {
constexpr kiv::PluginInfo info{"twComp", "com.trellwick.twcomp", 0xc493fa0f};
}

extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<Comp::Plugin, info>();
}
