#pragma once
// The context a host hands to initialize: an IHostApplication that tells its
// name and creates no objects. Counts the references the plug-in holds.

#include <pluginterfaces/vst/ivsthostapplication.h>

#include "tests/hosts/vst3/HostObject.h"

namespace vst3host {

class HostApplication : public HostObject<Steinberg::Vst::IHostApplication> {
public:
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override
    {
        const char text[] = "kiv test host";
        for (std::size_t i = 0; i < sizeof text; ++i)
            name[i] = static_cast<Steinberg::Vst::TChar>(text[i]);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void** obj) override
    {
        if (obj != nullptr)
            *obj = nullptr;
        return Steinberg::kResultFalse;
    }
};

} // namespace vst3host
