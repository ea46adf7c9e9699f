// Benchmarks of every built plug-in library through its binary entries (see
// BenchCase.h). The libraries to measure come from the build (KIV_PLUGINS).

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/plugins/BenchCase.h"
#include "tools/heavy/HeavySettings.h"

namespace bench {

void reportThroughput(benchmark::State& state, std::uint32_t frames)
{
    const double processed = static_cast<double>(frames) * static_cast<double>(state.iterations());
    // Rates are divided by the CPU time of the timed loop.
    state.counters["frames_per_s"] = benchmark::Counter(processed, benchmark::Counter::kIsRate);
    state.counters["rt_factor"] = benchmark::Counter(processed / sampleRate, benchmark::Counter::kIsRate);
}

float testSignal(int channel, std::uint32_t frame)
{
    // A fixed hash of (channel, frame) mapped to [-0.25, 0.25).
    std::uint32_t x = frame * 2654435761u + static_cast<std::uint32_t>(channel) * 40503u + 12345u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return static_cast<float>(x >> 8) / 16777216.0f * 0.5f - 0.25f;
}

namespace {

std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> items;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            items.push_back(item);
    return items;
}

bool isTestPlugin(const std::string& plugin) { return plugin.rfind("kiv", 0) == 0; }

void registerCases()
{
    const std::string bundles = KIV_BUNDLE_DIR;
    const std::uint32_t blockSizes[] = {32, 128, 512};
    for (const std::string& plugin : split(KIV_BENCH_PLUGINS)) {
        // Of the test plug-ins only the pass-through effect is measured: the adapters' own cost.
        if (isTestPlugin(plugin) && plugin != "kivTestEffect")
            continue;
        const std::string clap = bundles + "/" + plugin + ".clap";
        const std::string vst3 = bundles + "/" + plugin + ".vst3";
        for (const bool heavy : {false, true}) {
            if (heavy && kivheavy::heavySetting(plugin).empty())
                continue;
            for (const std::uint32_t frames : blockSizes) {
                const Case c{plugin, clap, frames, heavy};
                const std::string name =
                    "clap/" + plugin + "/" + (heavy ? "heavy" : "default") + "/" + std::to_string(frames);
                benchmark::RegisterBenchmark(name.c_str(), [c](benchmark::State& s) { runClap(s, c); })
                    ->Unit(benchmark::kMicrosecond);
            }
        }
        if (vst3Available()) {
            const Case c{plugin, vst3, 512, false};
            benchmark::RegisterBenchmark(("vst3-f64/" + plugin + "/default/512").c_str(),
                                         [c](benchmark::State& s) { runVst3Double(s, c); })
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

} // namespace

} // namespace bench

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::registerCases();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
