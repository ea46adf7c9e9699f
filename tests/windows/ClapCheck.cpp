/*
 * Drives a CLAP plug-in library through one host session and reports what it sees. After load,
 * create and activation it records the descriptor, port counts and each parameter's range and
 * texts, then saves the created state. It runs blocksBefore blocks, sends every parameter its
 * changed value at the start of blocksAfter more, requires finite output and reports per-channel
 * RMS. The changed state must round-trip through a fresh instance, and both state byte sets are
 * returned for the VST3 comparison.
 */
#include <cmath>
#include <stdexcept>

#include "tests/hosts/clap/ClapHost.h"
#include "tests/windows/Checks.h"
#include "tests/windows/Signal.h"

namespace plugincheck {

namespace {
// Every failed step throws with a "CLAP: " prefix, so the first failure ends the whole check.
void require(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error("CLAP: " + what);
}

// Puts a parameter 70 % of the way through its range; stepped ones are rounded, so a 0 to 5
// parameter gives 3.5, rounded to 4.
double changedValue(const clap_param_info& info)
{
    const double value = info.min_value + (info.max_value - info.min_value) * changeFraction;
    return (info.flags & CLAP_PARAM_IS_STEPPED) != 0 ? std::round(value) : value;
}

// The order is fixed: load the library and its clap_entry, create and init, then activate at 48
// kHz.
void open(kivtest::ClapHost& host, const std::string& library)
{
    require(host.load(library), "cannot load " + library + " or its clap_entry");
    require(host.create(), "create_plugin or init failed");
    require(host.activate(sampleRate), "activate failed");
}

// Feeds `blocks` blocks of the signal; the first one carries `events`.
void run(kivtest::ClapHost& host, Signal& signal, Levels& levels, int blocks, const kivtest::EventList& events)
{
    // Buffers of blockFrames are built once per call and reused for every block.
    auto inputs = kivtest::stereoPorts(host.portCount(true), blockFrames);
    auto outputs = kivtest::stereoPorts(host.portCount(false), blockFrames);
    for (int block = 0; block < blocks; ++block) {
        for (int i = 0; i < blockFrames; ++i) {
            double left, right;
            signal.next(left, right);
            for (auto& port : inputs) {
                port.channels[0][i] = static_cast<float>(left);
                port.channels[1][i] = static_cast<float>(right);
            }
        }
        const auto result = host.processBlock(inputs, outputs, block == 0 ? events : kivtest::EventList{});
        require(result.status != CLAP_PROCESS_ERROR, "process failed");
        // Levels are indexed port * 2 + channel, so port 1's right channel is index 3; the caller
        // sizes Levels to twice the output port count.
        for (std::size_t port = 0; port < outputs.size(); ++port)
            for (std::size_t c = 0; c < 2; ++c)
                for (float sample : outputs[port].channels[c])
                    levels.add(port * 2 + c, sample);
    }
}
} // namespace

StateBytes checkClap(const std::string& library, Report& report)
{
    kivtest::ClapHost host;
    open(host, library);

    const clap_plugin_descriptor* descriptor = host.descriptor();
    require(descriptor != nullptr, "no descriptor");
    std::string features;
    // features is a null-terminated list joined with commas; a null list gives an empty string.
    for (const char* const* f = descriptor->features; f != nullptr && *f != nullptr; ++f)
        features += std::string(features.empty() ? "" : ",") + *f;
    report.exact("clap.descriptor", std::string(descriptor->id) + " | " + descriptor->name + " | " +
                                        descriptor->vendor + " | " + descriptor->version + " | " + features);
    report.exact("clap.ports", std::to_string(host.portCount(true)) + " " + std::to_string(host.portCount(false)));

    std::vector<clap_param_info> params;
    for (std::uint32_t i = 0; i < host.paramCount(); ++i) {
        const auto info = host.paramInfo(i);
        require(info.has_value(), "params.get_info failed");
        params.push_back(*info);
        const std::string key = "clap.param." + std::to_string(info->id);
        report.exact(key, std::string(info->name) + " | " + std::to_string(info->flags));
        report.exact(key + ".min", info->min_value);
        report.exact(key + ".max", info->max_value);
        report.exact(key + ".default", info->default_value);
        // Shows both the default and the changed value as text, with "(none)" where no text comes
        // back.
        report.exact(key + ".text", host.valueToText(info->id, info->default_value).value_or("(none)") + " | " +
                                        host.valueToText(info->id, changedValue(*info)).value_or("(none)"));
    }

    // Saved before any block runs, so it is the state as created.
    const auto created = host.saveState();
    require(created.has_value(), "state save failed");
    report.exact("state.created", hex(*created));

    Signal signal;
    Levels levels(2 * host.portCount(false));
    run(host, signal, levels, blocksBefore, {});
    kivtest::EventList changes;
    for (const auto& info : params)
        changes.paramValue(info.id, changedValue(info));
    run(host, signal, levels, blocksAfter, changes);
    require(levels.allFinite(), "output is not finite");
    for (std::size_t c = 0; c < levels.channels(); ++c)
        report.level("clap.rms." + std::to_string(c), levels.rms(c));

    const auto changed = host.saveState();
    require(changed.has_value(), "state save failed");
    report.exact("state.changed", hex(*changed));
    report.exact("clap.latency", std::to_string(host.latency()));

    // A second, fresh instance loads the changed state and must save back the same bytes.
    kivtest::ClapHost restored;
    open(restored, library);
    require(restored.loadState(*changed), "state load failed");
    require(restored.saveState() == changed, "a loaded state is not saved back as the same bytes");
    return {*created, *changed};
}

} // namespace plugincheck
