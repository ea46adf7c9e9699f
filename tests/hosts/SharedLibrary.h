#pragma once
// Opens a plug-in library and finds its exports the way a host on each
// platform does: dlopen and dlsym on Linux, LoadLibrary and GetProcAddress on
// Windows.

#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace testhost {

// The library's handle, or null with the reason in `error`.
inline void* openLibrary(const std::string& path, std::string& error)
{
#ifdef _WIN32
    std::string windowsPath = path;
    for (char& c : windowsPath)
        if (c == '/')
            c = '\\';
    void* library = reinterpret_cast<void*>(LoadLibraryA(windowsPath.c_str()));
    if (library == nullptr)
        error = "LoadLibrary error " + std::to_string(GetLastError());
    return library;
#else
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        error = dlerror();
    return library;
#endif
}

// The address of an exported function or variable, or null.
inline void* findSymbol(void* library, const char* name)
{
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

inline void closeLibrary(void* library)
{
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

} // namespace testhost
