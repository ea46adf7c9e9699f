#pragma once
// The clap_plugin callbacks of kiv::clap::Plugin<T>. Each one finds its adapter
// through plugin_data and catches every exception: nothing crosses the C ABI,
// a failure becomes false, null or CLAP_PROCESS_ERROR.

#include <clap/plugin.h>

#include "kiv/clap/Extensions.h"
#include "kiv/clap/Plugin.h"
#include "kiv/clap/Process.h"

namespace kiv::clap {

template <class T>
struct Callbacks {
    using Adapter = Plugin<T>;

    // Main thread.
    static bool init(const clap_plugin* p)
    {
        try {
            Adapter* self = Adapter::from(p);
            if (self == nullptr)
                return false;
            self->init();
            return true;
        } catch (...) {
            return false;
        }
    }

    // Main thread: frees the adapter, the effect and the clap_plugin structure.
    static void destroy(const clap_plugin* p) { delete Adapter::from(p); }

    // Main thread, while inactive.
    static bool activate(const clap_plugin* p, double sampleRate, std::uint32_t, std::uint32_t)
    {
        try {
            Adapter* self = Adapter::from(p);
            return self != nullptr && self->activate(sampleRate);
        } catch (...) {
            return false;
        }
    }

    // Main thread.
    static void deactivate(const clap_plugin* p)
    {
        if (Adapter* self = Adapter::from(p))
            self->deactivate();
    }

    // Audio thread.
    static bool startProcessing(const clap_plugin* p)
    {
        try {
            Adapter* self = Adapter::from(p);
            if (self == nullptr)
                return false;
            self->startProcessing();
            return true;
        } catch (...) {
            return false;
        }
    }

    // Audio thread.
    static void stopProcessing(const clap_plugin* p)
    {
        if (Adapter* self = Adapter::from(p))
            self->stopProcessing();
    }

    // Audio thread, while active.
    static void reset(const clap_plugin* p)
    {
        try {
            if (Adapter* self = Adapter::from(p))
                self->reset();
        } catch (...) {
        }
    }

    // Audio thread: no wait, no allocation.
    static clap_process_status process(const clap_plugin* p, const clap_process* block)
    {
        try {
            Adapter* self = Adapter::from(p);
            if (self == nullptr || block == nullptr)
                return CLAP_PROCESS_ERROR;
            return self->process(*block);
        } catch (...) {
            return CLAP_PROCESS_ERROR;
        }
    }

    // Main thread.
    static const void* getExtension(const clap_plugin*, const char* id)
    {
        return extension<T>(id);
    }

    // Main thread: we never ask for a callback.
    static void onMainThread(const clap_plugin*) {}

    // The structure the host holds, its plug-in data pointing at the adapter.
    static void fill(clap_plugin& p)
    {
        p.init = &init;
        p.destroy = &destroy;
        p.activate = &activate;
        p.deactivate = &deactivate;
        p.start_processing = &startProcessing;
        p.stop_processing = &stopProcessing;
        p.reset = &reset;
        p.process = &process;
        p.get_extension = &getExtension;
        p.on_main_thread = &onMainThread;
    }
};

} // namespace kiv::clap
