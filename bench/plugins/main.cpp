// Benchmarks of every built plug-in library through its binary entries (see
// BenchCase.h), and what automating each parameter of the deliverables costs
// (Automation.h). The libraries to measure come from the build
// (tests/support/Bundles.h).
//
// --kiv_compare=<label>=<bundle folder> (repeatable) measures the libraries of
// another build as well, each case right after the same case of this build
// and named with "@<label>" appended, so that two versions are compared in
// one run on the same noise:
//
//   kiv_plugin_bench --kiv_compare=before=/path/to/other/build/bundles
//                    --benchmark_filter='clap/twComp/.*/512'

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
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

// What a case of another build has appended to its name.
std::string labelSuffix(const Bundles& b) { return b.label.empty() ? std::string() : "@" + b.label; }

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
                        "clap/" + plugin + "/" + settingName + "/" + std::to_string(frames) + labelSuffix(b);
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
                benchmark::RegisterBenchmark(("vst3-f64/" + plugin + "/default/512" + labelSuffix(b)).c_str(),
                                             [c](benchmark::State& s) { runVst3Double(s, c); })
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
}

// A parameter's name as part of a case's: no spaces, no slashes.
std::string nameInCase(std::string name)
{
    std::replace_if(name.begin(), name.end(), [](char ch) { return ch == ' ' || ch == '/'; }, '_');
    return name;
}

// One way of automating a parameter, and the entry it goes through.
struct AutomationMode {
    std::string_view name;
    std::string_view extension;
    void (*run)(benchmark::State&, const AutomationCase&);
};
constexpr AutomationMode automationModes[] = {
    {"clap-event-per-block", ".clap",
     [](benchmark::State& s, const AutomationCase& c) { runClapAutomation(s, c, false); }},
    {"clap-event-per-frame", ".clap",
     [](benchmark::State& s, const AutomationCase& c) { runClapAutomation(s, c, true); }},
    {"vst3-point-per-block", ".vst3", runVst3Automation},
};

// Every automatable continuous parameter of every deliverable in each mode:
// automation/<mode>/<plugin>/<parameter>. The parameters are this build's.
void registerAutomationCases(const std::vector<Bundles>& sets)
{
    for (const std::string& plugin : kivtest::builtPlugins()) {
        if (isTestPlugin(plugin))
            continue;
        std::vector<SweptParam> params;
        try {
            params = sweptParams(kivtest::clapPath(plugin));
        } catch (const std::exception& e) {
            const std::string error = e.what();
            benchmark::RegisterBenchmark(("automation/" + plugin).c_str(),
                                         [error](benchmark::State& s) { s.SkipWithError(error.c_str()); });
            continue;
        }
        for (const SweptParam& param : params) {
            for (const AutomationMode& mode : automationModes) {
                if (mode.extension == ".vst3" && !vst3Available())
                    continue;
                for (const Bundles& b : sets) {
                    const std::string library = b.folder + "/" + plugin + std::string(mode.extension);
                    if (!b.label.empty() && !std::filesystem::exists(library))
                        continue;
                    const AutomationCase c{plugin, library, param.id};
                    const std::string name = "automation/" + std::string(mode.name) + "/" + plugin + "/" +
                                             nameInCase(param.name) + labelSuffix(b);
                    benchmark::RegisterBenchmark(name.c_str(), [c, run = mode.run](benchmark::State& s) { run(s, c); })
                        ->UseManualTime()
                        ->Unit(benchmark::kMicrosecond);
                }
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
    bench::registerAutomationCases(sets);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
