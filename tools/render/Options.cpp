/*
 * Turns the command line into an Options value. Options and positionals may come in any order, and
 * each option takes its value from the next argument. Numbers must be whole, well-formed text.
 * Repeated scalar options keep the last value, while each -p is appended in order. After the loop
 * only the positional count is checked: one for --list-params, three otherwise.
 */
#include "tools/render/Options.h"

#include <charconv>
#include <string_view>

namespace render {

const char* const usage =
    "usage: kiv_render [options] PLUGIN INPUT.wav OUTPUT.wav\n"
    "       kiv_render --list-params PLUGIN\n"
    "Renders a sound file through a plug-in library's CLAP entry, block by block,\n"
    "and prints the CPU time of the processing loop as dsp_cpu_s=<seconds>.\n"
    "  -p, --param ID|NAME=VALUE  set a parameter before the first block; VALUE is\n"
    "                             read as the plug-in reads typed text (a number in\n"
    "                             shown units; list entries and words such as\n"
    "                             <off> as shown)\n"
    "  -b, --block FRAMES         frames per block (default 512)\n"
    "  -t, --tail SECONDS         append this much silence to the input (default 0)\n"
    "      --tempo BPM            tempo of the playing transport (default 120)\n"
    "      --plugin-id ID         plug-in id in the library (default: its first)\n"
    "      --list-params          print the parameters and their values, then exit\n"
    "  -h, --help                 print this text\n"
    "A mono input feeds both channels; the output has two channels per output bus.\n";

namespace {

// The whole text must be the number, because from_chars stops at the first foreign character. So
// "512x", " 512" and "" all fail, and for an unsigned target "-5" fails too.
template <class T>
bool parseNumber(std::string_view text, T& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

} // namespace

std::optional<Options> parseOptions(int argc, const char* const* argv, std::string& error)
{
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Consumes the next argument by advancing i, so the outer loop skips it; an option given
        // last sets error instead.
        const auto value = [&]() -> std::optional<std::string_view> {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return std::nullopt;
            }
            return std::string_view(argv[++i]);
        };
        if (arg == "-h" || arg == "--help") {
            options.help = true;
        } else if (arg == "--list-params") {
            options.listParams = true;
        } else if (arg == "-p" || arg == "--param") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            // Splits at the first '=', so the value may hold more: "mix=a=b" gives name "mix" and
            // value "a=b". An empty name is rejected, but an empty value is kept.
            const std::size_t eq = v->find('=');
            if (eq == 0 || eq == std::string_view::npos) {
                error = "expected ID|NAME=VALUE, got " + std::string(*v);
                return std::nullopt;
            }
            options.params.emplace_back(std::string(v->substr(0, eq)), std::string(v->substr(eq + 1)));
        } else if (arg == "-b" || arg == "--block") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            if (!parseNumber(*v, options.blockSize) || options.blockSize == 0) {
                error = "block size must be a positive integer, got " + std::string(*v);
                return std::nullopt;
            }
        } else if (arg == "-t" || arg == "--tail") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            // Written as !(x >= 0) so that a NaN, which from_chars accepts as "nan", fails along
            // with negatives.
            if (!parseNumber(*v, options.tailSeconds) || !(options.tailSeconds >= 0.0)) {
                error = "tail must be a number of seconds, got " + std::string(*v);
                return std::nullopt;
            }
        } else if (arg == "--tempo") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            // Likewise rejects NaN, zero and negative tempos.
            if (!parseNumber(*v, options.tempo) || !(options.tempo > 0.0)) {
                error = "tempo must be a positive number, got " + std::string(*v);
                return std::nullopt;
            }
        } else if (arg == "--plugin-id") {
            const auto v = value();
            if (!v)
                return std::nullopt;
            options.pluginId = *v;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + std::string(arg);
            return std::nullopt;
        } else {
            positional.emplace_back(arg);
        }
    }
    // Help skips the positional count check, but a bad option anywhere on the line still fails the
    // parse.
    if (options.help)
        return options;
    const std::size_t wanted = options.listParams ? 1 : 3;
    if (positional.size() != wanted) {
        error = options.listParams ? "expected one plug-in library" : "expected PLUGIN INPUT OUTPUT";
        return std::nullopt;
    }
    options.plugin = positional[0];
    // With --list-params, input and output stay empty.
    if (!options.listParams) {
        options.input = positional[1];
        options.output = positional[2];
    }
    return options;
}

} // namespace render
