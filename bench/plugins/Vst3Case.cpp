// The VST3 cases: the library's GetPluginFactory through the project's VST3
// test host, processing 64-bit samples at the plug-in's defaults.

#include "bench/plugins/BenchCase.h"
#include "tests/hosts/vst3/Vst3Host.h"

namespace bench {

bool vst3Available() { return true; }

void runVst3Double(benchmark::State& state, const Case& c)
{
    try {
        const vst3host::Module module(c.library);
        const auto plugin = module.createInstance();
        vst3host::RecordingHandler handler;
        handler.recording = false;
        plugin->prepare({sampleRate, Steinberg::Vst::kSample64, static_cast<Steinberg::int32>(c.frames), &handler});
        auto block = plugin->block<double>(static_cast<Steinberg::int32>(c.frames));
        Steinberg::Vst::ProcessData& data = block.prepare();
        // The first input bus reads the noise in place of its own buffers.
        double* input[2] = {};
        std::uint32_t position = 0;
        auto processNext = [&] {
            position = nextBlock(position, c.frames);
            for (int ch = 0; ch < 2; ++ch)
                input[ch] = const_cast<double*>(noise<double>(ch).data()) + position;
            if (!block.hostInputs.empty())
                block.hostInputs[0].channelBuffers64 = input;
            plugin->process(data);
        };

        const auto warmUp = static_cast<int>(warmUpSeconds * sampleRate / c.frames);
        for (int i = 0; i < warmUp; ++i)
            processNext();
        for (auto _ : state) {
            processNext();
            benchmark::DoNotOptimize(block.out(0, 0)[0]);
            benchmark::ClobberMemory();
        }
        reportThroughput(state, c.frames);
        plugin->setActive(false);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

} // namespace bench
