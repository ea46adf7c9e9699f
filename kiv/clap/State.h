#pragma once
// The "clap.state" extension of kiv::clap::Plugin<T>: the framework's state
// chunk, the same bytes the VST3 adapter writes.

#include <clap/ext/state.h>

#include "kiv/State.h"
#include "kiv/clap/Plugin.h"
#include "kiv/clap/Streams.h"

namespace kiv::clap {

template <class T>
struct StateExtension {
    using Adapter = Plugin<T>;

    // Main thread. False when the host's stream did not take every byte.
    static bool save(const clap_plugin* p, const clap_ostream* stream)
    {
        try {
            const Adapter* self = Adapter::from(p);
            if (self == nullptr || stream == nullptr)
                return false;
            OutputStream out(*stream);
            saveState(self->plugin, out, self->chunkId);
            return out.ok();
        } catch (...) {
            return false;
        }
    }

    // Main thread. False, changing nothing, for a malformed chunk or another
    // plug-in's; otherwise every parameter found is stored and posted, so the
    // next block dispatches and reports them.
    static bool load(const clap_plugin* p, const clap_istream* stream)
    {
        try {
            Adapter* self = Adapter::from(p);
            if (self == nullptr || stream == nullptr)
                return false;
            InputStream in(*stream);
            return loadState(self->plugin, in, self->chunkId);
        } catch (...) {
            return false;
        }
    }

    static constexpr clap_plugin_state table{&save, &load};
};

} // namespace kiv::clap
