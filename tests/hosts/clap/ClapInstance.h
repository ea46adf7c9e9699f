#pragma once
// One plug-in instance created through a CLAP factory, with the minimal host
// side it needs offline: no threads of its own, a restart request is only
// remembered, and the host extensions it offers do nothing.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/host.h>
#include <clap/plugin.h>

#include "tests/hosts/clap/ClapLibrary.h"

namespace kivtest {

struct ParamInfo {
    clap_id id;
    std::string name;
    double min;
    double max;
    bool stepped;
    bool automatable;
    void* cookie;
};

class ClapInstance {
public:
    // Creates and initialises the plug-in; throws std::runtime_error when the
    // factory refuses the id or init fails.
    ClapInstance(const ClapLibrary& library, const std::string& pluginId);
    ~ClapInstance();
    ClapInstance(const ClapInstance&) = delete;
    ClapInstance& operator=(const ClapInstance&) = delete;

    const clap_plugin& plugin() const { return *instance; }
    const std::vector<ParamInfo>& params() const { return paramList; }
    std::uint32_t inputPorts() const { return inputs; }
    std::uint32_t outputPorts() const { return outputs; }

    // A parameter given by its numeric id or by its name (case-insensitive).
    const ParamInfo* findParam(std::string_view idOrName) const;
    // For a stepped parameter, the step whose shown text this is ("Off",
    // "8 ms"); otherwise the plug-in's own reading of typed text.
    std::optional<double> parseValue(const ParamInfo& param, std::string_view text) const;
    std::string valueText(const ParamInfo& param, double value) const;
    double value(const ParamInfo& param) const;

    bool saveState(std::vector<std::uint8_t>& bytes) const;
    bool loadState(const std::vector<std::uint8_t>& bytes) const;

    // activate then start_processing; stop_processing then deactivate.
    void activate(double sampleRate, std::uint32_t maxFrames);
    void deactivate();
    bool active() const { return isActive; }
    std::uint32_t latency() const;
    // Set by the plug-in's request_restart (any thread); cleared by activate.
    bool restartRequested() const { return restartFlag.load(std::memory_order_relaxed); }

private:
    static const void* getExtension(const clap_host* host, const char* id);
    static void requestRestart(const clap_host* host);
    static void requestNothing(const clap_host*) {}

    clap_host host{};
    const clap_plugin* instance = nullptr;
    const clap_plugin_params* paramsExt = nullptr;
    const clap_plugin_state* stateExt = nullptr;
    const clap_plugin_latency* latencyExt = nullptr;
    std::vector<ParamInfo> paramList;
    std::uint32_t inputs = 1;
    std::uint32_t outputs = 1;
    bool isActive = false;
    std::atomic<bool> restartFlag{false};
};

} // namespace kivtest
