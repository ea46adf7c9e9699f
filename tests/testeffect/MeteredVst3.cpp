// VST3 entry of the test-only plug-in kivMetered.
#include "kiv/vst3/Entry.h"
#include "tests/testeffect/TestEffect.h"

namespace {
constexpr kiv::PluginInfo info{"kivMetered", "kiv.metered", 0x6b697602};
}

extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<TestEffect::MeteredPlugin, info>();
}
