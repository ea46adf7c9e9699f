// VST3 entry of the test plug-in library kivTestEffect.
#include "kiv/vst3/Entry.h"
#include "tests/testeffect/TestEffect.h"

extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return kiv::vst3::getPluginFactory<TestEffect::Plugin, TestEffect::info>();
}
