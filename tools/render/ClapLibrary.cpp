/*
 * Loads a shared library, finds its clap_entry, initialises it and keeps its plug-in factory for
 * the object's lifetime. A constructed object therefore holds an initialised entry and a factory
 * offering at least one plug-in. The destructor undoes both steps in reverse order.
 */
#include "tools/render/ClapLibrary.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

namespace render {

ClapLibrary::ClapLibrary(const std::string& path)
{
    // A bare file name would send dlopen searching the library path.
    handle = dlopen(std::filesystem::absolute(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        throw std::runtime_error("cannot load " + path + ": " + (why ? why : "unknown error"));
    }
    entry = static_cast<const clap_plugin_entry*>(dlsym(handle, "clap_entry"));
    if (!entry) {
        // Each failure undoes exactly what has succeeded: it only closes the library before init,
        // and deinitialises then closes after it.
        dlclose(handle);
        throw std::runtime_error(path + " exports no clap_entry");
    }
    if (!entry->init(path.c_str())) {
        dlclose(handle);
        throw std::runtime_error(path + ": clap_entry init failed");
    }
    pluginFactory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!pluginFactory || pluginFactory->get_plugin_count(pluginFactory) == 0) {
        entry->deinit();
        dlclose(handle);
        throw std::runtime_error(path + " offers no CLAP plug-in");
    }
}

ClapLibrary::~ClapLibrary()
{
    entry->deinit();
    dlclose(handle);
}

std::string ClapLibrary::firstPluginId() const
{
    const clap_plugin_descriptor* desc = pluginFactory->get_plugin_descriptor(pluginFactory, 0);
    // Descriptor 0 exists by the constructor's check; the empty string covers a null descriptor or
    // id.
    return desc && desc->id ? desc->id : "";
}

} // namespace render
