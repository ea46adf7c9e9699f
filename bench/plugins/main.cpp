// Benchmarks of every built plug-in library through its binary entries (see
// BenchCase.h). The libraries to measure come from the build
// (tests/support/Bundles.h).
//
// --kiv_compare=<label>=<bundle folder> (repeatable) measures the libraries of
// another build as well, each case right after the same case of this build
// and named with "@<label>" appended, so that two versions are compared in
// one run on the same noise:
//
//   kiv_plugin_bench --kiv_compare=before=/path/to/other/build/bundles
//                    --benchmark_filter='clap/twComp/.*/512'

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/plugins/BenchCase.h"
#include "tests/support/Bundles.h"
#include "tools/heavy/HeavySettings.h"

namespace bench {

namespace {

// Settings measured besides the defaults and the heavy setting of
// tools/heavy: the cases that speed targets are stated for.
struct NamedSetting {
    std::string_view plugin;
    std::string_view name;
    std::span<const kivheavy::Setting> values;
};
// Both ladders in series, resonant, a stereo triangle LFO on cutoff and level.
constexpr kivheavy::Setting twinsweepSerialLadders[] = {{0, "2"}, {1, "4"},  {2, "0"}, {6, "70"},
                                                        {7, "4"}, {8, "50"}, {13, "1"}};
// Coarse quantiser and decimation.
constexpr kivheavy::Setting crusherFourBits[] = {{0, "4"}, {1, "8000"}};
constexpr NamedSetting extraSettings[] = {
    {"twTwinsweep", "lp4-hp4-serial", twinsweepSerialLadders},
    {"twCrusher", "4bit-8k", crusherFourBits},
};

// A folder of built bundles; the label names its cases ("" for this build's).
struct Bundles {
    std::string label;
    std::string folder;
};

bool isTestPlugin(const std::string& plugin) { return plugin.rfind("kiv", 0) == 0; }

std::vector<std::pair<std::string, std::span<const kivheavy::Setting>>> settingsOf(const std::string& plugin)
{
    std::vector<std::pair<std::string, std::span<const kivheavy::Setting>>> settings{{"default", {}}};
    if (!kivheavy::heavySetting(plugin).empty())
        settings.emplace_back("heavy", kivheavy::heavySetting(plugin));
    for (const NamedSetting& s : extraSettings)
        if (s.plugin == plugin)
            settings.emplace_back(std::string(s.name), s.values);
    return settings;
}

void registerCases(const std::vector<Bundles>& sets)
{
    const std::uint32_t blockSizes[] = {32, 128, 512};
    auto suffix = [](const Bundles& b) { return b.label.empty() ? std::string() : "@" + b.label; };
    for (const std::string& plugin : kivtest::builtPlugins()) {
        // Of the test plug-ins only the pass-through effect is measured: the adapters' own cost.
        if (isTestPlugin(plugin) && plugin != "kivTestEffect")
            continue;
        for (const auto& [settingName, setting] : settingsOf(plugin)) {
            for (const std::uint32_t frames : blockSizes) {
                for (const Bundles& b : sets) {
                    const std::string clap = b.folder + "/" + plugin + ".clap";
                    if (!b.label.empty() && !std::filesystem::exists(clap))
                        continue;
                    const Case c{plugin, clap, frames, setting};
                    const std::string name =
                        "clap/" + plugin + "/" + settingName + "/" + std::to_string(frames) + suffix(b);
                    benchmark::RegisterBenchmark(name.c_str(), [c](benchmark::State& s) { runClap(s, c); })
                        ->Unit(benchmark::kMicrosecond);
                }
            }
        }
        if (vst3Available()) {
            for (const Bundles& b : sets) {
                const std::string vst3 = b.folder + "/" + plugin + ".vst3";
                if (!b.label.empty() && !std::filesystem::exists(vst3))
                    continue;
                const Case c{plugin, vst3, 512, {}};
                benchmark::RegisterBenchmark(("vst3-f64/" + plugin + "/default/512" + suffix(b)).c_str(),
                                             [c](benchmark::State& s) { runVst3Double(s, c); })
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
}

// Takes the --kiv_compare options out of argv.
std::vector<Bundles> bundleSets(int& argc, char** argv)
{
    std::vector<Bundles> sets{{"", kivtest::bundleDir()}};
    constexpr std::string_view option = "--kiv_compare=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, option.size()) == option) {
            const std::string_view value = arg.substr(option.size());
            const auto equals = value.find('=');
            if (equals != std::string_view::npos && equals > 0)
                sets.push_back({std::string(value.substr(0, equals)), std::string(value.substr(equals + 1))});
            else
                sets.push_back({std::string(value), std::string(value)});
            continue;
        }
        argv[kept++] = argv[i];
    }
    argc = kept;
    return sets;
}

} // namespace

} // namespace bench

int main(int argc, char** argv)
{
    const std::vector<bench::Bundles> sets = bench::bundleSets(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::registerCases(sets);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
