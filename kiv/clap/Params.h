#pragma once
// The "clap.params" extension of kiv::clap::Plugin<T>: parameters in the
// effect's list order, stored values and ranges, text through each
// parameter's own conversions, and flush.

#include <cstdint>

#include <clap/ext/params.h>

#include "kiv/clap/ParamText.h"
#include "kiv/clap/Plugin.h"
#include "kiv/clap/Process.h"

namespace kiv::clap {

template <class T>
struct ParamsExtension {
    using Adapter = Plugin<T>;

    // Main thread.
    static std::uint32_t count(const clap_plugin* p)
    {
        const Adapter* self = Adapter::from(p);
        return self != nullptr ? static_cast<std::uint32_t>(self->plugin.params.size()) : 0;
    }

    // Main thread. The index follows the effect's list order, not id order.
    static bool getInfo(const clap_plugin* p, std::uint32_t index, clap_param_info* info)
    {
        const Adapter* self = Adapter::from(p);
        if (self == nullptr || info == nullptr || index >= self->plugin.params.size())
            return false;
        describe(*self->plugin.params[index], *info);
        return true;
    }

    // Main thread: the stored value, without modulation.
    static bool getValue(const clap_plugin* p, clap_id id, double* value)
    {
        const Adapter* self = Adapter::from(p);
        const Parameter* parameter = self != nullptr ? self->paramIndex.find(id) : nullptr;
        if (parameter == nullptr || value == nullptr)
            return false;
        *value = parameter->get();
        return true;
    }

    // Main thread.
    static bool valueToText(const clap_plugin* p, clap_id id, double value, char* display, std::uint32_t size)
    {
        try {
            const Adapter* self = Adapter::from(p);
            const Parameter* parameter = self != nullptr ? self->paramIndex.find(id) : nullptr;
            if (parameter == nullptr || (display == nullptr && size > 0))
                return false;
            clap::valueToText(*parameter, value, display, size);
            return true;
        } catch (...) {
            return false;
        }
    }

    // Main thread.
    static bool textToValue(const clap_plugin* p, clap_id id, const char* display, double* value)
    {
        try {
            const Adapter* self = Adapter::from(p);
            const Parameter* parameter = self != nullptr ? self->paramIndex.find(id) : nullptr;
            if (parameter == nullptr || display == nullptr || value == nullptr)
                return false;
            return clap::textToValue(*parameter, display, *value);
        } catch (...) {
            return false;
        }
    }

    // Audio thread while active (no wait, no allocation), main thread otherwise.
    static void flush(const clap_plugin* p, const clap_input_events* in, const clap_output_events* out)
    {
        try {
            if (Adapter* self = Adapter::from(p))
                self->handleEvents(in, out);
        } catch (...) {
        }
    }

    static constexpr clap_plugin_params table{&count, &getInfo, &getValue, &valueToText, &textToValue, &flush};
};

} // namespace kiv::clap
