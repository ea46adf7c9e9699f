#pragma once
// A VST3 plug-in under the real-time checks: the project's VST3 test host with
// a block of either sample size made ready beforehand, so that each process
// call can be watched on its own. Main-thread calls (setup, activation,
// controller edits, state) are never watched.

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/hosts/vst3/Vst3Host.h"

namespace realtime {

class Vst3Rig {
public:
    static constexpr Steinberg::int32 maxFrames = 512;

    // Loads the plug-in's .vst3 bundle and creates an instance; throws
    // std::runtime_error when it cannot. sampleSize: kSample32 or kSample64.
    Vst3Rig(const std::string& plugin, Steinberg::int32 sampleSize);
    ~Vst3Rig();

    // Main thread.
    void prepare(double sampleRate);    // the whole set-up, then active
    void reactivate(double sampleRate); // inactive, new set-up, active again
    // Deactivates and activates again when the plug-in asked for a restart
    // (after a latency change), as a host does between blocks.
    void restartIfAsked();
    std::vector<std::uint8_t> saveState();
    void loadState(const std::vector<std::uint8_t>& bytes);
    void setNormalized(Steinberg::Vst::ParamID id, double value);
    // A state with every parameter at a random value, set through the
    // controller.
    std::vector<std::uint8_t> randomState(std::mt19937& random);

    // Audio thread. What the next block brings besides audio; cleared by process.
    void change(Steinberg::Vst::ParamID id, double normalized, Steinberg::int32 offset = 0);
    void noteOn(Steinberg::int32 offset, Steinberg::int16 pitch);
    void transport(double tempo, double beats);
    // One watched process call. Returns what went wrong, or "".
    std::string process(Steinberg::int32 frames);

    std::vector<Steinberg::Vst::ParameterInfo> params;
    std::unique_ptr<vst3host::Instance> instance;

private:
    template <class Sample>
    std::string processBlock(vst3host::Block<Sample>& block, Steinberg::int32 frames);

    const Steinberg::int32 sampleSize;
    vst3host::Module module;
    vst3host::RecordingHandler handler;
    std::optional<vst3host::Block<float>> block32;
    std::optional<vst3host::Block<double>> block64;
    double rate = 48000.0;
    int restartsSeen = 0;
};

// Normalised values worth sending to a parameter: its ends, its middle and
// random values (for a parameter with few steps, every step).
std::vector<double> probeValues(const Steinberg::Vst::ParameterInfo& param, std::mt19937& random);
double randomValue(const Steinberg::Vst::ParameterInfo& param, std::mt19937& random);

} // namespace realtime
