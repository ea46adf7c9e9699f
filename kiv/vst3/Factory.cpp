/*
 * Builds and hands out the one-class VST3 plug-in factory and answers the host's questions about
 * it. acquire looks in the deliverable's slot under its mutex and either adds a reference to the
 * live factory or builds a new one whose count starts at one. release deletes the factory at zero,
 * and the destructor clears the slot under the same mutex, so the next acquire builds afresh. The
 * constructor copies the fixed descriptions from classInfo and factoryInfo; the three getClassInfo
 * calls return that entry in their own forms, and createInstance builds instances through the
 * stored create function.
 */
#include "kiv/vst3/Factory.h"

#include <cstring>
#include <new>

#include "kiv/PluginInfo.h"

namespace kiv::vst3 {

using namespace Steinberg;

namespace {
// Written literally: the installed interfaces are older than the SDK the
// plug-ins are described as built with.
constexpr const char* sdkVersion = "VST 3.7.9";
constexpr const char* category = "Audio Module Class";
constexpr const char* subCategories = "Fx";
} // namespace

PClassInfo2 Factory::classInfo(const ClassId& cid, const char* name)
{
    TUID tuid;
    // TUID and ClassId are both 16 bytes; the bytes are copied unchanged, already in the layout
    // classId produced.
    std::memcpy(tuid, cid.data(), sizeof tuid);
    return PClassInfo2(tuid, PClassInfo::kManyInstances, category, name, 0, subCategories, "", pluginVersion,
                       sdkVersion);
}

PFactoryInfo Factory::factoryInfo()
{
    return PFactoryInfo(vendorName, vendorUrl, vendorEmail, PFactoryInfo::kUnicode);
}

IPluginFactory* Factory::acquire(Slot& slot, const PClassInfo2& classInfo, CreateFunction create)
{
    std::lock_guard<std::mutex> lock(slot.mutex);
    // tryAddRef fails once the count has reached zero, meaning a release is heading for the
    // destructor, which waits on this mutex; a new factory then takes the slot.
    if (slot.current != nullptr && slot.current->tryAddRef())
        return slot.current;
    // The nothrow new yields null when memory runs out, and the caller gets that null while the
    // slot is left unchanged.
    Factory* factory = new (std::nothrow) Factory(slot, classInfo, create);
    if (factory != nullptr)
        slot.current = factory;
    return factory;
}

Factory::Factory(Slot& slot, const PClassInfo2& classInfo, CreateFunction create)
    : slot(slot), info(factoryInfo()), entry(classInfo), create(create)
{
}

Factory::~Factory()
{
    // The destructor clears the slot only if it still points here, because acquire may already
    // have put a newer factory there.
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.current == this)
        slot.current = nullptr;
}

bool Factory::tryAddRef()
{
    uint32 n = references.load();
    // On failure compare_exchange_weak reloads n, spurious failures included, so the loop retries
    // with the current count until that count is zero.
    while (n != 0)
        if (references.compare_exchange_weak(n, n + 1))
            return true;
    return false;
}

tresult PLUGIN_API Factory::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) ||
        FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid)) {
        // Each accepted id is answered with the same IPluginFactory3 pointer, whose bases are the
        // other three interfaces.
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API Factory::addRef() { return references.fetch_add(1) + 1; }

uint32 PLUGIN_API Factory::release()
{
    // fetch_sub returns the count before the decrement, so left is the count after it.
    const uint32 left = references.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

tresult PLUGIN_API Factory::getFactoryInfo(PFactoryInfo* out)
{
    if (out == nullptr)
        return kInvalidArgument;
    *out = info;
    return kResultOk;
}

int32 PLUGIN_API Factory::countClasses() { return 1; }

tresult PLUGIN_API Factory::getClassInfo(int32 index, PClassInfo* out)
{
    if (out == nullptr || index != 0)
        return kInvalidArgument;
    *out = PClassInfo(entry.cid, entry.cardinality, entry.category, entry.name);
    return kResultOk;
}

tresult PLUGIN_API Factory::getClassInfo2(int32 index, PClassInfo2* out)
{
    if (out == nullptr || index != 0)
        return kInvalidArgument;
    *out = entry;
    return kResultOk;
}

tresult PLUGIN_API Factory::getClassInfoUnicode(int32 index, PClassInfoW* out)
{
    if (out == nullptr || index != 0)
        return kInvalidArgument;
    *out = PClassInfoW();
    // The reset clears every field first, and fromAscii then widens the entry's texts into it.
    out->fromAscii(entry);
    return kResultOk;
}

tresult PLUGIN_API Factory::setHostContext(FUnknown*) { return kNotImplemented; }

tresult PLUGIN_API Factory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr)
        return kInvalidArgument;
    // Class ids compare byte by byte, whatever the host's alignment.
    if (std::memcmp(cid, entry.cid, sizeof(TUID)) != 0)
        return kNoInterface;
    // The create function gets no context, because setHostContext keeps none.
    FUnknown* instance = create(nullptr);
    if (instance == nullptr)
        return kResultFalse;
    // The host ends up holding the only reference (or none, if it asked for an
    // interface the class does not have).
    const tresult result = instance->queryInterface(iid, obj);
    // A successful queryInterface added a reference, so dropping the creation reference leaves the
    // host holding the only one; on failure this call destroys the instance.
    instance->release();
    if (result != kResultOk) {
        *obj = nullptr;
        return kNoInterface;
    }
    return kResultOk;
}

} // namespace kiv::vst3
