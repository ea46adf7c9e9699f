#pragma once
// A loaded VST3 module: the library (opened by path, or a factory function of
// this process), ModuleEntry, GetPluginFactory and, on destruction, the
// factory's release, ModuleExit and the library's unloading.

#include <memory>
#include <string>

#include <pluginterfaces/base/ipluginbase.h>

#include "tests/hosts/vst3/Instance.h"

namespace vst3host {

class Module {
public:
    // Loads a bundle (name.vst3, whose library is Contents/x86_64-linux/name.so,
    // on Windows Contents/x86_64-win/name.vst3) or a library directly; Windows
    // has no ModuleEntry and ModuleExit. Throws std::runtime_error when it cannot.
    explicit Module(const std::string& path);
    // A factory compiled into the test itself.
    explicit Module(::GetFactoryProc getFactory);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    Steinberg::IPluginFactory* factory() const { return pluginFactory; }
    // GetPluginFactory again: a new reference the caller releases.
    Steinberg::IPluginFactory* getFactoryAgain() const { return getFactory(); }
    // Releases the module's own reference (factory() is null afterwards);
    // returns what release returned.
    Steinberg::uint32 dropFactory();

    Steinberg::PFactoryInfo factoryInfo() const;
    Steinberg::PClassInfo classInfo() const;
    Steinberg::PClassInfo2 classInfo2() const;
    Steinberg::PClassInfoW classInfoW() const;

    // Creates an instance of the module's one class as a host does (asking for
    // IComponent, then the other interfaces). Throws when it fails.
    std::unique_ptr<Instance> createInstance() const;

private:
    void open();

    void* library = nullptr;
    ::GetFactoryProc getFactory = nullptr;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
};

} // namespace vst3host
