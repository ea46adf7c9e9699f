#pragma once
// A CLAP plug-in under the real-time checks: the project's CLAP test host with
// buffers and output events made ready beforehand, so that each process or
// flush call can be watched on its own. Main-thread calls (activation, state,
// restarts) are never watched: they may allocate.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/hosts/clap/ClapHost.h"

namespace realtime {

class ClapRig {
public:
    static constexpr std::uint32_t maxFrames = 512;

    // Loads the plug-in's .clap library and creates an instance; throws
    // std::runtime_error when it cannot.
    explicit ClapRig(const std::string& plugin);

    // Main thread.
    void activate(double sampleRate);
    // Deactivates and activates again when the plug-in asked for a restart
    // (after a latency change), as a host does between blocks.
    void restartIfAsked();
    std::vector<std::uint8_t> saveState();
    void loadState(const std::vector<std::uint8_t>& bytes);
    // A state with every parameter at a random value, set through a flush
    // while the plug-in is inactive.
    std::vector<std::uint8_t> randomState(std::mt19937& random);

    // Audio thread: one watched call. Returns what went wrong, or "".
    std::string process(const kivtest::EventList& events, std::uint32_t frames,
                        const clap_event_transport* transport = nullptr);
    std::string flush(const kivtest::EventList& events);

    kivtest::ClapHost host;
    std::vector<clap_param_info> params;

private:
    kivtest::Audio inputs;
    kivtest::Audio outputs;
    kivtest::OutputEvents outEvents{1024};
    double rate = 48000.0;
    bool active = false;
    int restartsSeen = 0;
};

// Values worth sending to a parameter: its ends, its middle, and random
// values (for a stepped parameter with few steps, every step).
std::vector<double> probeValues(const clap_param_info& param, std::mt19937& random);
double randomValue(const clap_param_info& param, std::mt19937& random);

} // namespace realtime
