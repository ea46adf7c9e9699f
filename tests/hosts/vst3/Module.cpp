/*
 * Loads a VST3 plug-in library, or wraps a factory function already in the process, and keeps one
 * reference to its plug-in factory. The path constructor resolves a bundle to its library, opens
 * it, requires both entry and exit exports outside Windows, calls ModuleEntry and then open, which
 * fetches the factory. The destructor undoes this in reverse: it releases the factory, calls
 * ModuleExit and closes the library. The getters and createInstance dereference the held factory,
 * so none of them may be called after dropFactory.
 */
#include "tests/hosts/vst3/Module.h"

#include <filesystem>
#include <stdexcept>

#include "tests/hosts/SharedLibrary.h"

namespace vst3host {

using namespace Steinberg;

namespace {
std::string libraryOf(const std::string& path)
{
    const std::filesystem::path p(path);
    if (p.extension() == ".vst3" && std::filesystem::is_directory(p))
#ifdef _WIN32
        return (p / "Contents" / "x86_64-win" / (p.stem().string() + ".vst3")).string();
#else
        return (p / "Contents" / "x86_64-linux" / (p.stem().string() + ".so")).string();
#endif
    return path;
}

template <class F>
F symbol(void* library, const char* name)
{
    // A missing export throws rather than returning null, so callers never hold a null function
    // pointer.
    void* address = testhost::findSymbol(library, name);
    if (address == nullptr)
        throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F>(address);
}
} // namespace

Module::Module(const std::string& path)
{
    const std::string file = libraryOf(path);
    std::string error;
    library = testhost::openLibrary(file, error);
    if (library == nullptr)
        throw std::runtime_error("cannot load " + file + ": " + error);
    try {
#ifndef _WIN32
        // On Windows the loader's DllMain call takes their place.
        auto entry = symbol<bool (*)(void*)>(library, "ModuleEntry");
        // Looked up only so that a library lacking ModuleExit is refused before ModuleEntry runs;
        // the destructor looks it up again by name.
        symbol<bool (*)()>(library, "ModuleExit");
        if (!entry(library))
            throw std::runtime_error("ModuleEntry failed");
#endif
        getFactory = symbol<GetFactoryProc>(library, "GetPluginFactory");
        open();
    } catch (...) {
        // A destructor does not run for a constructor that throws, so the library opened above is
        // closed here before the exception travels on.
        testhost::closeLibrary(library);
        throw;
    }
}

// library stays null, so the destructor neither calls ModuleExit nor closes a library; it only
// releases the factory reference.
Module::Module(GetFactoryProc getFactory) : getFactory(getFactory) { open(); }

void Module::open()
{
    pluginFactory = getFactory();
    if (pluginFactory == nullptr)
        throw std::runtime_error("GetPluginFactory returned null");
}

uint32 Module::dropFactory()
{
    // Needs a held factory; afterwards factory() is null and the getters have nothing to call.
    const uint32 left = pluginFactory->release();
    // Clearing the pointer keeps the destructor from releasing the same reference a second time.
    pluginFactory = nullptr;
    return left;
}

Module::~Module()
{
    if (pluginFactory != nullptr)
        pluginFactory->release();
    if (library != nullptr) {
#ifndef _WIN32
        // ModuleExit runs after the factory reference above has been released and before the
        // library is unloaded.
        if (auto exit = reinterpret_cast<bool (*)()>(testhost::findSymbol(library, "ModuleExit")))
            exit();
#endif
        testhost::closeLibrary(library);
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
    // FUnknownPtr queries the factory for IPluginFactory2 and is empty when the factory does not
    // offer it; that case is reported like a failing call.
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
    // The class id comes from class index 0; a success that leaves the object null is treated as a
    // failure too.
    if (pluginFactory->createInstance(info.cid, Vst::IComponent::iid, &object) != kResultOk || object == nullptr)
        throw std::runtime_error("createInstance failed");
    return std::make_unique<Instance>(static_cast<Vst::IComponent*>(object));
}

} // namespace vst3host
