/*
 * Exports the spy effect's VST3 plug-in factory for in-test module loading.
 */
#include "tests/vst3/SpyEffect.h"

#include "kiv/vst3/Entry.h"

namespace Spy {

Steinberg::IPluginFactory* PLUGIN_API getFactory() { return kiv::vst3::getPluginFactory<Plugin, info>(); }

} // namespace Spy
