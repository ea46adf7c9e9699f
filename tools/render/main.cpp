// kiv_render: renders a sound file through a plug-in library (see Options.cpp).

#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <string>

#include "tools/render/AudioFile.h"
#include "tests/hosts/clap/ClapInstance.h"
#include "tests/hosts/clap/ClapLibrary.h"
#include "tools/render/Options.h"
#include "tools/render/Render.h"

namespace {

// Drops trailing spaces from the plug-in's own text for a value; an empty text stays empty.
std::string shown(const kivtest::ClapInstance& instance, const kivtest::ParamInfo& p, double value)
{
    std::string text = instance.valueText(p, value);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Prints one tab-separated line per parameter: id, name, current value and the min-to-max range,
// all as the plug-in formats them.
void listParams(const kivtest::ClapInstance& instance)
{
    for (const kivtest::ParamInfo& p : instance.params())
        std::cout << p.id << '\t' << p.name << '\t' << shown(instance, p, instance.value(p)) << "\t("
                  << shown(instance, p, p.min) << " to " << shown(instance, p, p.max) << ")\n";
}

int run(const render::Options& options)
{
    // Declared before the instance, so the library outlives it. An empty plug-in id picks the
    // library's first plug-in, and listing parameters reads and writes no audio.
    const kivtest::ClapLibrary library(options.plugin);
    kivtest::ClapInstance instance(library, options.pluginId.empty() ? library.firstPluginId() : options.pluginId);
    if (options.listParams) {
        listParams(instance);
        return 0;
    }

    render::RenderSettings settings;
    settings.blockSize = options.blockSize;
    settings.tailSeconds = options.tailSeconds;
    settings.tempo = options.tempo;
    // Keys go through findParam, which the tests feed both names and numeric ids; text is parsed
    // by the plug-in. Any failure throws before the input is read, so no output file is written,
    // and values keep their command-line order.
    for (const auto& [key, text] : options.params) {
        const kivtest::ParamInfo* param = instance.findParam(key);
        if (!param)
            throw std::runtime_error("no parameter " + key + " (see --list-params)");
        const auto value = instance.parseValue(*param, text);
        if (!value)
            throw std::runtime_error("parameter " + param->name + " does not read \"" + text + "\"");
        settings.values.emplace_back(param, *value);
    }

    const render::Audio input = render::readAudio(options.input);
    const render::RenderResult result = render::renderThrough(instance, input, settings);
    render::writeWav(options.output, result.output);

    // Fixed six-decimal form on stderr; the tests match this line with a regex.
    std::cerr << "dsp_cpu_s=" << std::fixed << std::setprecision(6) << result.cpuSeconds << '\n';
    // Latency is only reported when nonzero; the written audio stays unaligned.
    if (result.latency != 0)
        std::cerr << "latency_samples=" << result.latency << " (the output is not shifted)\n";
    return 0;
}

} // namespace

// Exit status 2 for option errors (with usage), 0 for help or success, 1 for any exception thrown
// while running.
int main(int argc, char** argv)
{
    std::string error;
    const auto options = render::parseOptions(argc, argv, error);
    if (!options) {
        std::cerr << "kiv_render: " << error << '\n' << render::usage;
        return 2;
    }
    if (options->help) {
        std::cout << render::usage;
        return 0;
    }
    try {
        return run(*options);
    } catch (const std::exception& e) {
        std::cerr << "kiv_render: " << e.what() << '\n';
        return 1;
    }
}
