/*
 * Drives one VST3 plug-in instance for the real-time checks. The constructor loads it and reads
 * its parameters. prepare sets up and activates it and builds one reusable block for the chosen
 * sample size. Main-thread helpers change state or values, and restart the plug-in when it asks.
 * Per-block helpers queue changes, notes and transport into that block, and process runs one call
 * under HeapWatch. Only one of block32 and block64 is ever engaged, and change, noteOn, transport
 * and process test which one, so they need prepare first.
 */
#include "tests/realtime/Vst3Rig.h"

#include <cmath>
#include <stdexcept>

#include "tests/realtime/HeapWatch.h"
#include "tests/realtime/Noise.h"
#include "tests/support/Bundles.h"

namespace realtime {

using namespace Steinberg;
using namespace Steinberg::Vst;

Vst3Rig::Vst3Rig(const std::string& plugin, int32 sampleSize)
    : sampleSize(sampleSize), module(kivtest::vst3Path(plugin))
{
    instance = module.createInstance();
    handler.recording = false;
    // Parameter infos are read once here, so later loops never query the controller.
    for (int32 i = 0; i < instance->controller->getParameterCount(); ++i)
        params.push_back(instance->parameterInfo(i));
}

// Members are destroyed in reverse order of declaration, which would unload module before
// instance. Releasing the instance first keeps the library loaded while the instance is torn down.
Vst3Rig::~Vst3Rig() { instance.reset(); }

void Vst3Rig::prepare(double sampleRate)
{
    rate = sampleRate;
    instance->prepare({sampleRate, sampleSize, maxFrames, &handler});
    const auto fill = [](auto& block) {
        // The inputs are filled once at half level, giving values in [-0.25, 0.25). Each block
        // reuses this audio, so no process call has to write new input.
        block->fillInputs([](int i) { return 0.5f * noise(0, static_cast<std::uint32_t>(i)); });
    };
    if (sampleSize == kSample32) {
        block32.emplace(instance->inputBuses(), instance->outputBuses(), maxFrames);
        fill(block32);
    } else {
        block64.emplace(instance->inputBuses(), instance->outputBuses(), maxFrames);
        fill(block64);
    }
    // Restarts asked for during setup count as already seen, so restartIfAsked reacts only to
    // later ones.
    restartsSeen = handler.restarts.load();
}

void Vst3Rig::reactivate(double sampleRate)
{
    rate = sampleRate;
    // The || chain stops at the first step that fails, and any failure throws.
    if (instance->setActive(false) != kResultOk ||
        instance->setupProcessing(sampleRate, sampleSize, maxFrames) != kResultOk ||
        instance->setActive(true) != kResultOk)
        throw std::runtime_error("reactivation failed");
    restartsSeen = handler.restarts.load();
}

void Vst3Rig::restartIfAsked()
{
    // reactivate records the new count, so one request causes one restart.
    if (handler.restarts.load() != restartsSeen)
        reactivate(rate);
}

std::vector<std::uint8_t> Vst3Rig::saveState()
{
    auto bytes = instance->saveState();
    if (!bytes)
        throw std::runtime_error("getState failed");
    return *bytes;
}

void Vst3Rig::loadState(const std::vector<std::uint8_t>& bytes)
{
    if (instance->loadState(bytes) != kResultOk)
        throw std::runtime_error("setState failed");
}

void Vst3Rig::setNormalized(ParamID id, double value)
{
    if (instance->setNormalized(id, value) != kResultOk)
        throw std::runtime_error("setParamNormalized failed for id " + std::to_string(id));
}

std::vector<std::uint8_t> Vst3Rig::randomState(std::mt19937& random)
{
    for (const ParameterInfo& p : params)
        setNormalized(p.id, randomValue(p, random));
    return saveState();
}

void Vst3Rig::change(ParamID id, double normalized, int32 offset)
{
    if (block32)
        block32->changes.add(id, normalized, offset);
    else
        block64->changes.add(id, normalized, offset);
}

void Vst3Rig::noteOn(int32 offset, int16 pitch)
{
    if (block32)
        block32->events.noteOn(offset, pitch, 0.8f);
    else
        block64->events.noteOn(offset, pitch, 0.8f);
}

void Vst3Rig::transport(double tempo, double beats)
{
    // Zero-initialised, so fields not set here read as zero or invalid.
    ProcessContext context{};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid;
    context.sampleRate = rate;
    context.tempo = tempo;
    context.projectTimeMusic = beats;
    // For example, 2 beats at 120 bpm and 48000 Hz give 2 × 60 / 120 × 48000 = 48000 samples.
    context.projectTimeSamples = static_cast<TSamples>(beats * 60.0 / tempo * rate);
    if (block32)
        block32->context = context;
    else
        block64->context = context;
}

std::string Vst3Rig::process(int32 frames)
{
    // Dispatches on the engaged block. prepare must have run, or block64 is dereferenced empty.
    return block32 ? processBlock(*block32, frames) : processBlock(*block64, frames);
}

template <class Sample>
std::string Vst3Rig::processBlock(vst3host::Block<Sample>& block, int32 frames)
{
    ProcessData& data = block.prepare();
    data.numSamples = frames;
    IAudioProcessor* processor = instance->processor;
    std::string verdict;
    {
        HeapWatch watch;
        // Only the scope around this call is watched. Preparing the data beforehand and the
        // clearing below are not counted.
        processor->process(data);
        if (!watch.clean())
            verdict = "process of " + std::to_string(frames) + (sizeof(Sample) == 4 ? " 32-bit" : " 64-bit") +
                      " frames made " + std::to_string(watch.allocations()) + " allocations and " +
                      std::to_string(watch.frees()) + " frees, the first from " + watch.firstCaller();
    }
    // Clearing happens after the watch ends, so each block's events reach only that block.
    block.changes.clear();
    block.events.events.clear();
    block.context.reset();
    return verdict;
}

double randomValue(const ParameterInfo& param, std::mt19937& random)
{
    const double v = std::uniform_real_distribution<double>(0.0, 1.0)(random);
    // A stepped parameter is snapped to its grid. With stepCount 4, v = 0.6 gives round(2.4) / 4 =
    // 0.5.
    return param.stepCount > 0 ? std::round(v * param.stepCount) / param.stepCount : v;
}

std::vector<double> probeValues(const ParameterInfo& param, std::mt19937& random)
{
    // For 1 to 32 steps, every step is sent; stepCount 2 gives 0, 0.5, 1. For more steps, or a
    // continuous parameter, the probe sends 1, 0, 0.5 and three random values.
    if (param.stepCount > 0 && param.stepCount <= 32) {
        std::vector<double> steps;
        for (int32 k = 0; k <= param.stepCount; ++k)
            steps.push_back(static_cast<double>(k) / param.stepCount);
        return steps;
    }
    std::vector<double> values{1.0, 0.0, 0.5};
    for (int i = 0; i < 3; ++i)
        values.push_back(randomValue(param, random));
    return values;
}

} // namespace realtime
