#pragma once
// Reference counting for the host-side objects the test host hands to a
// plug-in. The test owns them (usually on its stack); the count only records
// the references the plug-in holds, so a test can check that it gives every
// one back. Nothing is deleted when the count drops.

#include <atomic>

#include <pluginterfaces/base/funknown.h>

namespace vst3host {

template <class Interface>
class HostObject : public Interface {
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        if (obj == nullptr)
            return Steinberg::kInvalidArgument;
        if (iidEqual(iid, Steinberg::FUnknown::iid) || iidEqual(iid, Interface::iid)) {
            addRef();
            *obj = static_cast<Interface*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return ++count; }
    Steinberg::uint32 PLUGIN_API release() override { return --count; }

    // References the plug-in currently holds.
    int references() const { return count.load(); }

protected:
    HostObject() = default;
    ~HostObject() = default;
    std::atomic<int> count{0};
};

} // namespace vst3host
