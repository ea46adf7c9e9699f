// VST3 entry of the test-only plug-in kivTestEffect.
#include "kiv/vst3/Entry.h"
#include "tests/testeffect/TestEffect.h"

namespace {
constexpr kiv::PluginInfo info{"kivTestEffect", "kiv.testeffect", 0x6b697601};
}

extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<TestEffect::Plugin, info>();
}
