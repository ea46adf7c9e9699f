#include <stdexcept>
#include <string>
#include <vector>

#include "bench/plugins/BenchCase.h"
#include "tools/heavy/HeavySettings.h"
#include "tools/render/ClapBlock.h"
#include "tools/render/ClapInstance.h"
#include "tools/render/ClapLibrary.h"

namespace bench {

namespace {

struct Buffers {
    std::vector<std::vector<float>> storage;
    std::vector<float*> pointers;

    Buffers(std::uint32_t channels, std::uint32_t frames) : storage(channels, std::vector<float>(frames, 0.0f))
    {
        for (auto& channel : storage)
            pointers.push_back(channel.data());
    }
};

void queueHeavySetting(const render::ClapInstance& instance, render::ClapBlock& block, const std::string& plugin)
{
    for (const kivheavy::Setting& s : kivheavy::heavySetting(plugin)) {
        const render::ParamInfo* param = instance.findParam(std::to_string(s.id));
        const auto value = param ? instance.parseValue(*param, s.text) : std::nullopt;
        if (!value)
            throw std::runtime_error("heavy setting: parameter " + std::to_string(s.id) + " does not take " + s.text);
        block.queueValue(*param, *value);
    }
}

} // namespace

void runClap(benchmark::State& state, const Case& c)
{
    try {
        const render::ClapLibrary library(c.library);
        render::ClapInstance instance(library, library.firstPluginId());
        instance.activate(sampleRate, c.frames);
        render::ClapBlock block(instance);
        Buffers in(2 * instance.inputPorts(), c.frames);
        Buffers out(2 * instance.outputPorts(), c.frames);
        for (std::uint32_t i = 0; i < c.frames; ++i)
            for (int ch = 0; ch < 2 && instance.inputPorts() > 0; ++ch)
                in.storage[static_cast<std::size_t>(ch)][i] = testSignal(ch, i);
        if (c.heavy)
            queueHeavySetting(instance, block, c.plugin);
        // A latency change asks for a restart; a host obliges before playing on.
        block.process(in.pointers.data(), out.pointers.data(), c.frames);
        if (instance.restartRequested())
            instance.activate(sampleRate, c.frames);

        const auto warmUp = static_cast<int>(warmUpSeconds * sampleRate / c.frames);
        for (int i = 0; i < warmUp; ++i)
            block.process(in.pointers.data(), out.pointers.data(), c.frames);
        for (auto _ : state) {
            block.process(in.pointers.data(), out.pointers.data(), c.frames);
            benchmark::DoNotOptimize(out.storage[0][0]);
            benchmark::ClobberMemory();
        }
        reportThroughput(state, c.frames);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

} // namespace bench
