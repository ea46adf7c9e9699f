// The VST3 cases: the library's GetPluginFactory through the project's VST3
// test host, processing 64-bit samples.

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
        block.fillInputs([](int i) { return testSignal(0, static_cast<std::uint32_t>(i)); });
        Steinberg::Vst::ProcessData& data = block.prepare();

        const auto warmUp = static_cast<int>(warmUpSeconds * sampleRate / c.frames);
        for (int i = 0; i < warmUp; ++i)
            plugin->process(data);
        for (auto _ : state) {
            plugin->process(data);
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
