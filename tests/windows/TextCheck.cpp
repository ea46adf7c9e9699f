// Every text the plug-in shows, typed back through the standard that showed
// it, reads back to what it showed; the texts themselves must be the reference
// build's.
#include <stdexcept>

#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/hostview/TextProbes.h"
#include "tests/windows/Checks.h"

namespace plugincheck {

namespace {
// The texts shown, per parameter in the order probed, and the faults found.
void add(const char* standard, const std::vector<hostview::TextProbe>& probes, Report& report, std::string& faults)
{
    std::string parameter;
    std::string texts;
    const auto flush = [&] {
        if (!parameter.empty())
            report.exact(std::string(standard) + ".texts." + parameter, texts);
    };
    for (const hostview::TextProbe& p : probes) {
        if (!p.fault.empty())
            faults += "\n  " + std::string(standard) + " " + p.parameter + ": '" + p.typed + "' " + p.fault;
        if (p.typed != p.shown)
            continue;
        if (p.parameter != parameter) {
            flush();
            parameter = p.parameter;
            texts.clear();
        }
        texts += (texts.empty() ? "" : " | ") + p.shown;
    }
    flush();
}
} // namespace

void checkTexts(const std::string& bundles, const std::string& name, Report& report)
{
    kivtest::ClapHost clap;
    if (!clap.load(bundles + "/" + name + ".clap") || !clap.create())
        throw std::runtime_error("CLAP: cannot open " + name + " for its texts");
    const vst3host::Module module(bundles + "/" + name + ".vst3");
    const auto vst3 = module.createInstance();
    if (vst3->initialize() != Steinberg::kResultOk)
        throw std::runtime_error("VST3: cannot initialise " + name + " for its texts");

    const hostview::TextProbes probes = hostview::textProbes(clap, *vst3);
    std::string faults;
    add("clap", probes.clap, report, faults);
    add("vst3", probes.vst3, report, faults);
    if (!faults.empty())
        throw std::runtime_error("texts that do not read back:" + faults);
}

} // namespace plugincheck
