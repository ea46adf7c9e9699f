// GetPluginFactory, the factory's information and instance creation, through
// the built bundles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"
#include "tests/vst3/SpyEffect.h"

namespace {

using namespace Steinberg;
using vst3host::Module;

std::string narrow16(const char16* text) { return vst3host::narrow(text); }

TEST(Factory, DescribesTheVendorAndOneClass)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    // Vendor, url, email and flags come from one call; url and email are only checked for being
    // non-empty.
    const PFactoryInfo factory = module.factoryInfo();
    EXPECT_STREQ(factory.vendor, "Trellwick Engineering");
    EXPECT_GT(std::strlen(factory.url), 0u);
    EXPECT_GT(std::strlen(factory.email), 0u);
    EXPECT_EQ(factory.flags, 16);
    EXPECT_EQ(module.factory()->countClasses(), 1);

    const PClassInfo info = module.classInfo();
    // 0x7FFFFFFF is the SDK's cardinality for as many instances as the host wants.
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "kivTestEffect");

    const PClassInfo2 info2 = module.classInfo2();
    // All three forms of class info must describe the same class id.
    EXPECT_EQ(0, std::memcmp(info2.cid, info.cid, 16));
    EXPECT_EQ(info2.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(info2.category, "Audio Module Class");
    EXPECT_STREQ(info2.name, "kivTestEffect");
    EXPECT_EQ(info2.classFlags, 0u);
    EXPECT_STREQ(info2.subCategories, "Fx");
    EXPECT_STREQ(info2.vendor, "");
    EXPECT_STREQ(info2.version, "0.9.1");
    EXPECT_STREQ(info2.sdkVersion, "VST 3.7.9");

    const PClassInfoW infoW = module.classInfoW();
    EXPECT_EQ(0, std::memcmp(infoW.cid, info.cid, 16));
    EXPECT_EQ(narrow16(infoW.name), "kivTestEffect");
    EXPECT_STREQ(infoW.subCategories, "Fx");
    EXPECT_EQ(narrow16(infoW.vendor), "");
    EXPECT_EQ(narrow16(infoW.version), "0.9.1");
    EXPECT_EQ(narrow16(infoW.sdkVersion), "VST 3.7.9");
}

TEST(Factory, RefusesClassIndicesOtherThanZero)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    FUnknownPtr<IPluginFactory3> factory(module.factory());
    ASSERT_TRUE(factory);
    PClassInfo info;
    PClassInfo2 info2;
    PClassInfoW infoW;
    // The factory has one class, so 0 is the only valid index: -1 and 1 must fail in each of the
    // three getters.
    for (int32 index : {-1, 1}) {
        EXPECT_NE(factory->getClassInfo(index, &info), kResultOk);
        EXPECT_NE(factory->getClassInfo2(index, &info2), kResultOk);
        EXPECT_NE(factory->getClassInfoUnicode(index, &infoW), kResultOk);
    }
    // A null out pointer is an argument error.
    EXPECT_EQ(factory->getFactoryInfo(nullptr), kInvalidArgument);
}

TEST(Factory, AnswersItsOwnInterfacesOnly)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    IPluginFactory* factory = module.factory();
    for (FIDString iid : {FUnknown::iid.toTUID(), IPluginFactory::iid.toTUID(), IPluginFactory2::iid.toTUID(),
                          IPluginFactory3::iid.toTUID()}) {
        void* obj = nullptr;
        EXPECT_EQ(factory->queryInterface(iid, &obj), kResultOk);
        ASSERT_NE(obj, nullptr);
        static_cast<FUnknown*>(obj)->release();
    }
    // obj starts non-null, so the check below shows that a refused query clears it.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->queryInterface(Vst::IComponent::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST(Factory, IsSharedWhileReferencedAndRebuiltAfterwards)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    // Calling the entry point again while the first factory is still referenced returns that same
    // object, with one more reference on it.
    IPluginFactory* again = module.getFactoryAgain();
    EXPECT_EQ(again, module.factory());
    // Two references now: the next one makes three.
    EXPECT_EQ(again->addRef(), 3u);
    again->release();
    again->release();

    // The last release destroys the factory; the next call builds a new one.
    EXPECT_EQ(module.dropFactory(), 0u);
    IPluginFactory* rebuilt = module.getFactoryAgain();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->addRef(), 2u) << "a new factory starts with the caller's reference";
    rebuilt->release();
    PClassInfo2 info;
    // The rebuilt factory reports the same class information as the first one.
    ASSERT_EQ(FUnknownPtr<IPluginFactory2>(rebuilt)->getClassInfo2(0, &info), kResultOk);
    EXPECT_STREQ(info.name, "kivTestEffect");
    EXPECT_STREQ(info.sdkVersion, "VST 3.7.9");
    // The only reference left is the one from getFactoryAgain, so this release destroys the
    // factory.
    EXPECT_EQ(rebuilt->release(), 0u);
}

TEST(Factory, CreatesOnlyItsClassAndOnlyKnownInterfaces)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    IPluginFactory* factory = module.factory();
    const PClassInfo info = module.classInfo();

    TUID otherCid;
    std::memcpy(otherCid, info.cid, 16);
    // Flipping one bit of the last byte gives an id that differs from the class's id, and that id
    // must be refused.
    otherCid[15] ^= 1;
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->createInstance(otherCid, Vst::IComponent::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);

    obj = reinterpret_cast<void*>(1);
    // The right class asked for an interface the instance does not implement is refused too.
    EXPECT_EQ(factory->createInstance(info.cid, IPluginFactory::iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);

    EXPECT_EQ(factory->createInstance(info.cid, Vst::IComponent::iid, nullptr), kInvalidArgument);

    // The class id is compared byte by byte, whatever its alignment.
    alignas(8) char shifted[17];
    std::memcpy(shifted + 1, info.cid, 16);
    // Any of the instance's interfaces can be asked for at creation; here it is the processor.
    ASSERT_EQ(factory->createInstance(shifted + 1, Vst::IAudioProcessor::iid, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    // The host holds the only reference.
    EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 0u);
}

TEST(Factory, InstancesOutliveTheFactory)
{
    // The instance is kept past the end of the module's scope and must still work after the module
    // is gone.
    std::unique_ptr<vst3host::Instance> plugin;
    {
        Module module(Spy::getFactory);
        plugin = module.createInstance();
    }
    plugin->prepare();
    auto block = plugin->block<float>(8);
    EXPECT_EQ(plugin->process(block), kResultOk);
}

TEST(Factory, AnEffectThatCannotBeBuiltGivesNoInstance)
{
    Module module(Spy::getFactory);
    const PClassInfo info = module.classInfo();
    // failConstruction is a global switch on the spy. It is reset before the checks, so later
    // creations and later tests see a normal effect.
    Spy::failConstruction = true;
    void* obj = reinterpret_cast<void*>(1);
    const tresult result = module.factory()->createInstance(info.cid, Vst::IComponent::iid, &obj);
    Spy::failConstruction = false;
    // A failed construction gives kResultFalse, not an exception, and clears obj.
    EXPECT_EQ(result, kResultFalse);
    EXPECT_EQ(obj, nullptr);
    EXPECT_NO_THROW(module.createInstance());
}

TEST(Factory, LoadsFromTheLibraryPathToo)
{
    // Loads the shared library directly instead of the bundle.
    Module module(kivtest::libraryPath("kivTestEffect"));
    EXPECT_STREQ(module.classInfo().name, "kivTestEffect");
}

} // namespace
