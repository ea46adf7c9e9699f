/*
 * Runs one CLAP benchmark case. It loads the library, activates its first plug-in at 48 kHz for
 * the case's block size, points the input at noise and queues the case's typed setting, which is
 * applied in a first untimed block. If that block asks for a restart, the instance is activated
 * again. It then warms up for half a second, times one fresh noise block per iteration and reports
 * throughput. Any exception skips the case with its message.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/plugins/BenchCase.h"
#include "bench/plugins/ClapBuffers.h"
#include "tests/hosts/clap/ClapBlock.h"
#include "tests/hosts/clap/ClapInstance.h"
#include "tests/hosts/clap/ClapLibrary.h"

namespace bench {

namespace {

// Each id is looked up as text and its value parsed by the plug-in itself; an unknown id or
// rejected text throws, so the case is skipped instead of running at a partial setting.
void queueSetting(const kivtest::ClapInstance& instance, kivtest::ClapBlock& block,
                  std::span<const kivheavy::Setting> setting)
{
    for (const kivheavy::Setting& s : setting) {
        const kivtest::ParamInfo* param = instance.findParam(std::to_string(s.id));
        const auto value = param ? instance.parseValue(*param, s.text) : std::nullopt;
        if (!value)
            throw std::runtime_error("setting: parameter " + std::to_string(s.id) + " does not take " + s.text);
        block.queueValue(*param, *value);
    }
}

} // namespace

void runClap(benchmark::State& state, const Case& c)
{
    try {
        const kivtest::ClapLibrary library(c.library);
        kivtest::ClapInstance instance(library, library.firstPluginId());
        instance.activate(sampleRate, c.frames);
        kivtest::ClapBlock block(instance);
        Buffers in(2 * instance.inputPorts(), c.frames);
        Buffers out(2 * instance.outputPorts(), c.frames);
        std::uint32_t position = 0;
        readNoise(in, position);
        queueSetting(instance, block, c.setting);
        // A latency change asks for a restart; a host obliges before playing on.
        block.process(in.pointers.data(), out.pointers.data(), c.frames);
        if (instance.restartRequested())
            instance.activate(sampleRate, c.frames);

        auto processNext = [&] {
            position = nextBlock(position, c.frames);
            readNoise(in, position);
            block.process(in.pointers.data(), out.pointers.data(), c.frames);
        };
        // Truncated block count for half a second: 0.5 × 48000 / 64 gives 375 blocks, and / 512
        // gives 46.
        const auto warmUp = static_cast<int>(warmUpSeconds * sampleRate / c.frames);
        for (int i = 0; i < warmUp; ++i)
            processNext();
        for (auto _ : state) {
            processNext();
            // Reading the output keeps the process call observable, so it is not optimised away.
            benchmark::DoNotOptimize(out.storage[0][0]);
            benchmark::ClobberMemory();
        }
        reportThroughput(state, c.frames);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

} // namespace bench
