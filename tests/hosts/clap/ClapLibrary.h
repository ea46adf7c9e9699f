#pragma once
// A CLAP plug-in library opened at run time as a lean host opens it (the
// render tool, the benchmarks): the library, clap_entry init and the
// plug-in factory. Closing it deinitialises the entry and unloads the library.

#include <string>

#include <clap/entry.h>
#include <clap/plugin-factory.h>

namespace kivtest {

class ClapLibrary {
public:
    // Throws std::runtime_error when the file cannot be loaded, exports no
    // clap_entry, refuses init or offers no plug-in factory.
    explicit ClapLibrary(const std::string& path);
    ~ClapLibrary();
    ClapLibrary(const ClapLibrary&) = delete;
    ClapLibrary& operator=(const ClapLibrary&) = delete;

    const clap_plugin_factory& factory() const { return *pluginFactory; }
    // The id of the factory's first descriptor.
    std::string firstPluginId() const;

private:
    void* handle = nullptr;
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* pluginFactory = nullptr;
};

} // namespace kivtest
