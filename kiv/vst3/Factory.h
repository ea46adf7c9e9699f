#pragma once
// The plug-in factory that GetPluginFactory hands out: vendor information and
// exactly one class, the deliverable's effect. Each deliverable keeps one
// factory at a time in a process-wide slot; the slot is cleared when the host
// releases the last reference, and the next GetPluginFactory builds a new one.
//
// All methods run on the host's main thread; none lets an exception through.

#include <atomic>
#include <cstdint>
#include <mutex>

#include <pluginterfaces/base/ipluginbase.h>

#include "kiv/vst3/ClassId.h"

namespace kiv::vst3 {

class Factory final : public Steinberg::IPluginFactory3 {
public:
    // Builds one instance of the class; returns it with one reference, or null.
    using CreateFunction = Steinberg::FUnknown* (*)(void* context);

    // Where a deliverable keeps its current factory.
    struct Slot {
        std::mutex mutex;
        Factory* current = nullptr;
    };

    // The slot's factory with one more reference, or a new factory holding the
    // class when there is none. Null only when memory runs out.
    static Steinberg::IPluginFactory* acquire(Slot& slot, const Steinberg::PClassInfo2& classInfo,
                                              CreateFunction create);

    // The class entry every deliverable registers: "Audio Module Class", "Fx",
    // version 0.9.1, SDK "VST 3.7.9", empty vendor (hosts take the factory's).
    static Steinberg::PClassInfo2 classInfo(const ClassId& cid, const char* name);
    static Steinberg::PFactoryInfo factoryInfo();

    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginFactory
    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                 void** obj) override;
    // IPluginFactory2
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    // IPluginFactory3
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

private:
    Factory(Slot& slot, const Steinberg::PClassInfo2& classInfo, CreateFunction create);
    ~Factory();
    // Adds a reference unless the count already reached zero (the factory is
    // being destroyed); needed because the slot is read under its lock while a
    // release on another thread may be on its way to the destructor.
    bool tryAddRef();

    std::atomic<Steinberg::uint32> references{1};
    Slot& slot;
    Steinberg::PFactoryInfo info;
    Steinberg::PClassInfo2 entry;
    CreateFunction create;
};

} // namespace kiv::vst3
