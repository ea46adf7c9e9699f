/*
 * Implements the rig. The constructor loads and creates the plug-in, records its parameter infos
 * and fills preallocated input buffers with noise, so that process and flush only have to wrap one
 * plug-in call in a HeapWatch. Activation, restarts and state save and load run unwatched and
 * throw on failure. Watched calls report heap use as a message, empty when there was none.
 * randomState must run before activate, because it flushes through the host while the plug-in is
 * inactive; randomValue and probeValues pick the values the tests send.
 */
#include "tests/realtime/ClapRig.h"

#include <cmath>
#include <stdexcept>

#include "tests/realtime/HeapWatch.h"
#include "tests/realtime/Noise.h"
#include "tests/support/Bundles.h"

namespace realtime {

namespace {

// Returns an empty string when the watch saw no heap operation, otherwise a message with both
// counts and the location of the first caller.
std::string verdict(const HeapWatch& watch, const char* call, std::uint32_t frames)
{
    if (watch.clean())
        return "";
    return std::string(call) + " of " + std::to_string(frames) + " frames made " +
           std::to_string(watch.allocations()) + " allocations and " + std::to_string(watch.frees()) +
           " frees, the first from " + watch.firstCaller();
}

} // namespace

ClapRig::ClapRig(const std::string& plugin)
{
    // Throws if either loading the library or creating the instance fails.
    if (!host.load(kivtest::clapPath(plugin)) || !host.create())
        throw std::runtime_error("cannot load and create " + kivtest::clapPath(plugin));
    // Indices whose info cannot be read are skipped, so params may hold fewer entries than
    // paramCount.
    for (std::uint32_t i = 0; i < host.paramCount(); ++i)
        if (auto info = host.paramInfo(i))
            params.push_back(*info);
    // Buffers are sized for maxFrames here, so any block of up to 512 frames needs no allocation
    // when it is processed.
    inputs = kivtest::stereoPorts(host.portCount(true), maxFrames);
    outputs = kivtest::stereoPorts(host.portCount(false), maxFrames);
    // Input is filled once, at half the noise level, so every block reads the same nonzero audio
    // without any work inside a watched call.
    for (kivtest::Port& port : inputs)
        for (std::size_t c = 0; c < port.channels.size(); ++c)
            for (std::uint32_t i = 0; i < maxFrames; ++i)
                port.channels[c][i] = 0.5f * noise(static_cast<int>(c), i);
}

void ClapRig::activate(double sampleRate)
{
    // Deactivates first, so a second activate call can switch to a new sample rate.
    if (active)
        host.deactivate();
    rate = sampleRate;
    if (!host.activate(sampleRate))
        throw std::runtime_error("activate failed");
    active = true;
    // Takes the number of restart requests so far, so restartIfAsked reacts only to requests made
    // after this activation.
    restartsSeen = host.calls.requestRestart;
}

void ClapRig::restartIfAsked()
{
    // A changed request count re-activates at the same rate, and that activation records the new
    // count.
    if (host.calls.requestRestart != restartsSeen)
        activate(rate);
}

std::vector<std::uint8_t> ClapRig::saveState()
{
    auto bytes = host.saveState();
    if (!bytes)
        throw std::runtime_error("state save failed");
    return *bytes;
}

void ClapRig::loadState(const std::vector<std::uint8_t>& bytes)
{
    if (!host.loadState(bytes))
        throw std::runtime_error("state load failed");
}

std::vector<std::uint8_t> ClapRig::randomState(std::mt19937& random)
{
    // The flush below is meant for an inactive plug-in, so an active one is a usage error.
    if (active)
        throw std::logic_error("randomState needs an inactive plug-in");
    kivtest::EventList events;
    for (const clap_param_info& p : params)
        events.paramValue(p.id, randomValue(p, random));
    // The flushed values become the plug-in's state, which saveState captures; they stay in effect
    // after the call returns.
    host.flush(events);
    return saveState();
}

std::string ClapRig::process(const kivtest::EventList& events, std::uint32_t frames,
                             const clap_event_transport* transport)
{
    // Output events are cleared before the watch opens, so their reset is not counted.
    outEvents.values.clear();
    outEvents.others.clear();
    // The block is assembled before the watch opens, so its setup is not counted either.
    const kivtest::PreparedBlock block(inputs, outputs, events, outEvents, transport, frames);
    const clap_plugin* plugin = host.plugin();
    // Only the plug-in's process call runs between opening the watch and reading its counts.
    HeapWatch watch;
    plugin->process(plugin, block.get());
    return verdict(watch, "process", frames);
}

std::string ClapRig::flush(const kivtest::EventList& events)
{
    outEvents.values.clear();
    outEvents.others.clear();
    const clap_plugin_params* ext = host.params();
    // Reported as a failure message rather than thrown, so the test records it like heap use.
    if (!ext)
        return "the plug-in offers no params extension";
    const clap_input_events* in = events.clap();
    const clap_output_events* out = outEvents.clap();
    HeapWatch watch;
    ext->flush(host.plugin(), in, out);
    // Zero frames, since a flush has no audio block.
    return verdict(watch, "flush", 0);
}

double randomValue(const clap_param_info& param, std::mt19937& random)
{
    std::uniform_real_distribution<double> between(param.min_value, param.max_value);
    const double v = between(random);
    // Stepped parameters get whole values, e.g. a draw of 2.6 in 0..4 becomes 3.
    return (param.flags & CLAP_PARAM_IS_STEPPED) ? std::round(v) : v;
}

std::vector<double> probeValues(const clap_param_info& param, std::mt19937& random)
{
    const double span = param.max_value - param.min_value;
    // A stepped parameter spanning at most 32 gets every integer from min to max, e.g. 0..3 gives
    // 0, 1, 2, 3; any other parameter gets max, min, the middle and three random values.
    if ((param.flags & CLAP_PARAM_IS_STEPPED) && span <= 32.0) {
        std::vector<double> steps;
        for (double v = param.min_value; v <= param.max_value; v += 1.0)
            steps.push_back(v);
        return steps;
    }
    std::vector<double> values{param.max_value, param.min_value, param.min_value + 0.5 * span};
    for (int i = 0; i < 3; ++i)
        values.push_back(randomValue(param, random));
    return values;
}

} // namespace realtime
