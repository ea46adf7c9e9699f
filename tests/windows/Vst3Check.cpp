/*
 * Opens the VST3 bundle and records its factory and class info. It then processes the test signal
 * at 32-bit and 64-bit samples, and finally runs the hosting sequences. Each processing pass
 * checks saved state against the bytes the CLAP pass produced, loads the CLAP changed state
 * between two runs, and reports per-channel levels and latency. Any failed requirement throws with
 * a "VST3: " prefix.
 */
#include <stdexcept>

#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/windows/Checks.h"
#include "tests/windows/Signal.h"

namespace plugincheck {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {
void require(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error("VST3: " + what);
}

// Feeds `blocks` blocks of the signal to every input bus.
template <class Sample>
void run(vst3host::Instance& plugin, Signal& signal, Levels& levels, int blocks)
{
    // One block buffer is reused for every block, and both channels of each input bus get the same
    // frame.
    auto block = plugin.block<Sample>(blockFrames);
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < blockFrames; ++i) {
            double left, right;
            signal.next(left, right);
            for (int bus = 0; bus < plugin.inputBuses(); ++bus) {
                block.in(bus, 0)[i] = static_cast<Sample>(left);
                block.in(bus, 1)[i] = static_cast<Sample>(right);
            }
        }
        require(plugin.process(block) == kResultOk, "process failed");
        for (int bus = 0; bus < plugin.outputBuses(); ++bus)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockFrames; ++i)
                    levels.add(static_cast<std::size_t>(bus * 2 + c), block.out(bus, c)[i]);
    }
}

void reportClasses(const vst3host::Module& module, Report& report)
{
    const PFactoryInfo factory = module.factoryInfo();
    report.exact("vst3.factory", std::string(factory.vendor) + " | " + factory.url + " | " + factory.email + " | " +
                                     std::to_string(factory.flags));
    const PClassInfo2 info = module.classInfo2();
    // The class id's bytes as hex, so any change to the id shows as a differing line.
    report.exact("vst3.cid", hex(info.cid, sizeof info.cid));
    report.exact("vst3.class", std::string(info.name) + " | " + info.category + " | " + info.subCategories + " | " +
                                   info.vendor + " | " + info.version + " | " + info.sdkVersion + " | " +
                                   std::to_string(info.cardinality) + " | " + std::to_string(info.classFlags));
}

void reportParameters(const vst3host::Instance& plugin, Report& report)
{
    const int32 count = plugin.controller->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        const ParameterInfo info = plugin.parameterInfo(i);
        const std::string key = "vst3.param." + std::to_string(info.id);
        report.exact(key, vst3host::narrow(info.title) + " | " + vst3host::narrow(info.units) + " | " +
                              std::to_string(info.stepCount) + " | " + std::to_string(info.flags));
        // Recorded by its bits through exact(double), so the default must match the reference
        // exactly.
        report.exact(key + ".default", info.defaultNormalizedValue);
        report.exact(key + ".text", plugin.text(info.id, info.defaultNormalizedValue) + " | " +
                                        plugin.text(info.id, changeFraction));
    }
}

template <class Sample>
void checkProcessing(const vst3host::Module& module, const StateBytes& clapStates, Report& report)
{
    constexpr bool single = sizeof(Sample) == 4;
    const std::string kind = single ? "32" : "64";
    vst3host::RecordingHandler handler;
    auto plugin = module.createInstance();
    require(plugin->processor->canProcessSampleSize(single ? kSample32 : kSample64) == kResultTrue,
            "cannot process " + kind + "-bit samples");
    plugin->prepare({sampleRate, single ? kSample32 : kSample64, blockFrames, &handler});
    // Buses and parameters are reported in the 32-bit pass only, so they appear once in the
    // report.
    if (single) {
        report.exact("vst3.buses", std::to_string(plugin->inputBuses()) + " " + std::to_string(plugin->outputBuses()));
        reportParameters(*plugin, report);
    }
    // A fresh instance must save exactly the bytes the CLAP instance saved when created, which
    // ties the two standards to one state format.
    require(plugin->saveState() == clapStates.created, "state as created differs from the CLAP one");

    Signal signal;
    Levels levels(static_cast<std::size_t>(2 * plugin->outputBuses()));
    // The same Signal runs on across the state load, and the levels accumulate over both runs.
    // Each reported rms therefore covers blocksBefore plus blocksAfter blocks.
    run<Sample>(*plugin, signal, levels, blocksBefore);
    require(plugin->loadState(clapStates.changed) == kResultOk, "loading the CLAP state failed");
    run<Sample>(*plugin, signal, levels, blocksAfter);
    require(levels.allFinite(), "output is not finite");
    for (std::size_t c = 0; c < levels.channels(); ++c)
        report.level("vst3.rms" + kind + "." + std::to_string(c), levels.rms(c));
    require(plugin->saveState() == clapStates.changed, "a loaded state is not saved back as the same bytes");
    // Latency is read after processing and the state load, once per sample size.
    report.exact("vst3.latency" + kind, std::to_string(plugin->processor->getLatencySamples()));
}

// The hosting sequences of SDK-based hosts and the validator: loading through
// IPluginBase, lifecycle, odd rates, buses, texts, byte-by-byte state.
void checkSequences(const vst3host::Module& module)
{
    // Findings from every sequence are gathered before failing, so one run lists all of them.
    std::string findings;
    for (const vst3host::Sequence& sequence : vst3host::sequences())
        for (const std::string& finding : sequence.run(module))
            findings += std::string("\n  ") + sequence.name + ": " + finding;
    require(findings.empty(), "hosting sequences found faults:" + findings);
}
} // namespace

// Float runs before double, which puts the 32-bit lines ahead of the 64-bit ones in the report;
// the sequences add no report lines.
void checkVst3(const std::string& bundle, const StateBytes& clapStates, Report& report)
{
    const vst3host::Module module(bundle);
    reportClasses(module, report);
    checkProcessing<float>(module, clapStates, report);
    checkProcessing<double>(module, clapStates, report);
    checkSequences(module);
}

} // namespace plugincheck
