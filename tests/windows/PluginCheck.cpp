// plugin-check BUNDLES NAME REPORT [EXPECTED]
//
// Loads the plug-in library NAME from the bundle folder BUNDLES through
// clap_entry (NAME.clap) and through GetPluginFactory (NAME.vst3), runs both
// standards' checks and writes what it saw to REPORT. With EXPECTED, the
// report must match that one: the Linux build writes the references, and the
// Windows build, run under Wine, is held to them.

#include <cstdio>
#include <exception>
#include <string>

#include "tests/windows/Checks.h"
#include "tests/windows/Report.h"

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s BUNDLES NAME REPORT [EXPECTED]\n", argv[0]);
        return 2;
    }
    const std::string bundles = argv[1];
    const std::string name = argv[2];

    plugincheck::Report report;
    bool passed = true;
    try {
        const auto states = plugincheck::checkClap(bundles + "/" + name + ".clap", report);
        plugincheck::checkVst3(bundles + "/" + name + ".vst3", states, report);
        plugincheck::checkClapRobustness(bundles + "/" + name + ".clap");
        plugincheck::checkTexts(bundles, name, report);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        passed = false;
    }
    // Written also after a failure: it shows how far the run got.
    if (!report.write(argv[3])) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    if (!passed)
        return 1;
    if (argc == 5) {
        const std::string differences = report.differences(argv[4]);
        if (!differences.empty()) {
            std::fprintf(stderr, "%s differs from %s:\n%s", name.c_str(), argv[4], differences.c_str());
            return 1;
        }
    }
    std::printf("%s: entry points, instance, audio, state, hosting sequences, typed entries, texts read back and "
                "recovery checked%s\n",
                name.c_str(), argc == 5 ? ", same as the reference" : "");
    return 0;
}
