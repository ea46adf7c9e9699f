#pragma once
// What a deliverable's entry unit calls from its exported GetPluginFactory:
//
//   extern "C" KIV_EXPORT Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
//   {
//       return kiv::vst3::getPluginFactory<X::Plugin, info>();
//   }
//
// The class id is fixed at compile time from the deliverable's name and id.

#include <pluginterfaces/base/ipluginbase.h>

#include "kiv/Export.h"
#include "kiv/PluginInfo.h"
#include "kiv/vst3/ClassId.h"
#include "kiv/vst3/Factory.h"
#include "kiv/vst3/Plugin.h"

namespace kiv::vst3 {

// The deliverable's factory with one reference for the caller (host's main thread).
template <class T, const kiv::PluginInfo& Info>
Steinberg::IPluginFactory* getPluginFactory()
{
    static constexpr ClassId cid = classId(Info);
    static Factory::Slot slot;
    try {
        return Factory::acquire(slot, Factory::classInfo(cid, Info.name), &Plugin<T>::template createInstance<Info>);
    } catch (...) {
        return nullptr;
    }
}

} // namespace kiv::vst3
