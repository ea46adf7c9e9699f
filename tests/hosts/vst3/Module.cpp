#include "tests/hosts/vst3/Module.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

namespace vst3host {

using namespace Steinberg;

namespace {
std::string libraryOf(const std::string& path)
{
    const std::filesystem::path p(path);
    if (p.extension() == ".vst3" && std::filesystem::is_directory(p))
        return (p / "Contents" / "x86_64-linux" / (p.stem().string() + ".so")).string();
    return path;
}

template <class F>
F symbol(void* library, const char* name)
{
    void* address = dlsym(library, name);
    if (address == nullptr)
        throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F>(address);
}
} // namespace

Module::Module(const std::string& path)
{
    const std::string file = libraryOf(path);
    library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        throw std::runtime_error("cannot load " + file + ": " + dlerror());
    try {
        auto entry = symbol<bool (*)(void*)>(library, "ModuleEntry");
        symbol<bool (*)()>(library, "ModuleExit");
        if (!entry(library))
            throw std::runtime_error("ModuleEntry failed");
        getFactory = symbol<GetFactoryProc>(library, "GetPluginFactory");
        open();
    } catch (...) {
        dlclose(library);
        throw;
    }
}

Module::Module(GetFactoryProc getFactory) : getFactory(getFactory) { open(); }

void Module::open()
{
    pluginFactory = getFactory();
    if (pluginFactory == nullptr)
        throw std::runtime_error("GetPluginFactory returned null");
}

uint32 Module::dropFactory()
{
    const uint32 left = pluginFactory->release();
    pluginFactory = nullptr;
    return left;
}

Module::~Module()
{
    if (pluginFactory != nullptr)
        pluginFactory->release();
    if (library != nullptr) {
        if (auto exit = reinterpret_cast<bool (*)()>(dlsym(library, "ModuleExit")))
            exit();
        dlclose(library);
    }
}

PFactoryInfo Module::factoryInfo() const
{
    PFactoryInfo info;
    if (pluginFactory->getFactoryInfo(&info) != kResultOk)
        throw std::runtime_error("getFactoryInfo failed");
    return info;
}

PClassInfo Module::classInfo() const
{
    PClassInfo info;
    if (pluginFactory->getClassInfo(0, &info) != kResultOk)
        throw std::runtime_error("getClassInfo failed");
    return info;
}

PClassInfo2 Module::classInfo2() const
{
    FUnknownPtr<IPluginFactory2> factory2(pluginFactory);
    PClassInfo2 info;
    if (!factory2 || factory2->getClassInfo2(0, &info) != kResultOk)
        throw std::runtime_error("getClassInfo2 failed");
    return info;
}

PClassInfoW Module::classInfoW() const
{
    FUnknownPtr<IPluginFactory3> factory3(pluginFactory);
    PClassInfoW info;
    if (!factory3 || factory3->getClassInfoUnicode(0, &info) != kResultOk)
        throw std::runtime_error("getClassInfoUnicode failed");
    return info;
}

std::unique_ptr<Instance> Module::createInstance() const
{
    const PClassInfo info = classInfo();
    void* object = nullptr;
    if (pluginFactory->createInstance(info.cid, Vst::IComponent::iid, &object) != kResultOk || object == nullptr)
        throw std::runtime_error("createInstance failed");
    return std::make_unique<Instance>(static_cast<Vst::IComponent*>(object));
}

} // namespace vst3host
