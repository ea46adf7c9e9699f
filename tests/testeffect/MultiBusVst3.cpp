// VST3 entry of the test-only plug-in kivMultiBus.
#include "kiv/vst3/Entry.h"
#include "tests/testeffect/TestEffect.h"

namespace {
constexpr kiv::PluginInfo info{"kivMultiBus", "kiv.multibus", 0x6b697603};
}

extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<TestEffect::MultiBusPlugin, info>();
}
