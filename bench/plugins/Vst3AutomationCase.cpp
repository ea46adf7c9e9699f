// The VST3 automation case (Automation.h): 32-bit samples through the
// library's GetPluginFactory, one parameter queue point at the start of every
// block, in normalised values.

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/plugins/Automation.h"
#include "bench/plugins/BenchCase.h"
#include "tests/hosts/vst3/Vst3Host.h"

namespace bench {

namespace {

using Steinberg::Vst::ParamID;

// Whether the controller lists `id` as automatable and continuous.
bool sweptThroughVst3(const vst3host::Instance& plugin, ParamID id)
{
    for (Steinberg::int32 i = 0; i < plugin.controller->getParameterCount(); ++i) {
        const Steinberg::Vst::ParameterInfo info = plugin.parameterInfo(i);
        if (info.id == id)
            return (info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate) != 0 && info.stepCount == 0;
    }
    return false;
}

// The automated instance's parameter changes for one batch: in every block
// one queue, of `id`, with one point at its first frame.
class PointBatch {
public:
    explicit PointBatch(ParamID id) : id(id)
    {
        for (vst3host::ParameterChanges& c : changes)
            c.add(id, 0.0, 0);
    }

    // The values of the batch after the last one.
    void fillNext()
    {
        for (std::uint32_t b = 0; b < batchBlocks; ++b)
            changes[b].queue(id).points.front().second = sweep(start + b * automationFrames);
        start += batchBlocks * automationFrames;
    }

    Steinberg::Vst::IParameterChanges* block(std::uint32_t index) { return &changes[index]; }

private:
    ParamID id;
    std::array<vst3host::ParameterChanges, batchBlocks> changes;
    std::uint64_t start = 0; // the sweep's frame at the next batch's start
};

// One active instance processing the noise in 32-bit samples, block after block.
class NoisePlayer {
public:
    explicit NoisePlayer(const vst3host::Module& module) : plugin(prepared(module, handler)) {}
    NoisePlayer(const NoisePlayer&) = delete;
    NoisePlayer& operator=(const NoisePlayer&) = delete;

    // `changes` null: the block's own, empty list.
    void processNext(Steinberg::Vst::IParameterChanges* changes = nullptr)
    {
        position = nextBlock(position, automationFrames);
        // The first input bus reads the noise in place of its own buffers.
        for (int ch = 0; ch < 2; ++ch)
            input[ch] = const_cast<float*>(noise<float>(ch).data()) + position;
        if (!block.hostInputs.empty())
            block.hostInputs[0].channelBuffers32 = input;
        data.inputParameterChanges = changes != nullptr ? changes : &block.changes;
        plugin->process(data);
    }

    vst3host::RecordingHandler handler;
    std::unique_ptr<vst3host::Instance> plugin;

private:
    static std::unique_ptr<vst3host::Instance> prepared(const vst3host::Module& module,
                                                        vst3host::RecordingHandler& handler)
    {
        auto plugin = module.createInstance();
        handler.recording = false;
        plugin->prepare({sampleRate, Steinberg::Vst::kSample32, static_cast<Steinberg::int32>(automationFrames),
                         &handler});
        return plugin;
    }

    vst3host::Block<float> block = plugin->block<float>(static_cast<Steinberg::int32>(automationFrames));
    Steinberg::Vst::ProcessData& data = block.prepare();
    float* input[2] = {};
    std::uint32_t position = 0;
};

} // namespace

void runVst3Automation(benchmark::State& state, const AutomationCase& c)
{
    try {
        const vst3host::Module module(c.library);
        NoisePlayer defaults(module);
        NoisePlayer automated(module);
        if (!sweptThroughVst3(*automated.plugin, c.param))
            throw std::runtime_error("no automatable continuous parameter " + std::to_string(c.param));
        std::vector<std::unique_ptr<NoisePlayer>> steady;
        for (std::uint32_t k = 0; k < steadyCount; ++k) {
            steady.push_back(std::make_unique<NoisePlayer>(module));
            steady.back()->plugin->setNormalized(c.param, steadyPosition(k));
        }
        PointBatch batch(c.param);
        timePlayers(state, defaults, steady, batch, automated);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

} // namespace bench
