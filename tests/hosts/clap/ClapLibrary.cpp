/*
 * Opens a CLAP library at run time from its absolute path, finds clap_entry, initialises it and
 * takes the plug-in factory. Each failing step throws with a reason, after first undoing the steps
 * that already succeeded. The destructor undoes them in reverse order: deinit, then unload.
 */
#include "tests/hosts/clap/ClapLibrary.h"

#include <filesystem>
#include <stdexcept>

#include "tests/hosts/SharedLibrary.h"

namespace kivtest {

ClapLibrary::ClapLibrary(const std::string& path)
{
    // A bare file name would send the loader searching the library path.
    std::string why;
    handle = testhost::openLibrary(std::filesystem::absolute(path).string(), why);
    if (!handle)
        throw std::runtime_error("cannot load " + path + ": " + why);
    entry = static_cast<const clap_plugin_entry*>(testhost::findSymbol(handle, "clap_entry"));
    if (!entry) {
        testhost::closeLibrary(handle);
        throw std::runtime_error(path + " exports no clap_entry");
    }
    // The entry receives the path as the caller gave it, not the absolute one.
    if (!entry->init(path.c_str())) {
        testhost::closeLibrary(handle);
        throw std::runtime_error(path + ": clap_entry init failed");
    }
    pluginFactory = static_cast<const clap_plugin_factory*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
    // A factory with no plug-ins is refused like a missing one; init has succeeded here, so deinit
    // comes before the unload.
    if (!pluginFactory || pluginFactory->get_plugin_count(pluginFactory) == 0) {
        entry->deinit();
        testhost::closeLibrary(handle);
        throw std::runtime_error(path + " offers no CLAP plug-in");
    }
}

ClapLibrary::~ClapLibrary()
{
    entry->deinit();
    testhost::closeLibrary(handle);
}

std::string ClapLibrary::firstPluginId() const
{
    const clap_plugin_descriptor* desc = pluginFactory->get_plugin_descriptor(pluginFactory, 0);
    // Empty when descriptor 0 or its id is null.
    return desc && desc->id ? desc->id : "";
}

} // namespace kivtest
