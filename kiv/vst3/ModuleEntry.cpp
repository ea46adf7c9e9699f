// Module entry points every plug-in library exports besides GetPluginFactory.
// The plug-ins keep no module-wide state, so these do no work: Linux hosts call
// ModuleEntry after loading the library and ModuleExit before unloading it; on
// Windows the loader calls DllMain, which only records the module handle.

#include "kiv/Export.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace kiv {
// Nothing reads it yet; external linkage keeps the store in the built library.
HINSTANCE moduleHandle = nullptr;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        kiv::moduleHandle = instance;
    return TRUE;
}
#else
extern "C" KIV_EXPORT bool ModuleEntry(void*) { return true; }
extern "C" KIV_EXPORT bool ModuleExit() { return true; }
#endif
