// What a careless host or user may send, through CLAP: every list entry and
// switch state typed as shown selects that value, and a block of NaN input is
// followed, from the next block on, by finite output again.
#include <cmath>
#include <stdexcept>

#include "tests/hosts/clap/ClapHost.h"
#include "tests/windows/Checks.h"
#include "tests/windows/Signal.h"

namespace plugincheck {

namespace {
void require(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error("CLAP: " + what);
}

// Fills one block from the signal into every input port and processes it. The signal advances on
// the NaN block too, so the blocks after it continue the same input rather than restarting it.
void feed(kivtest::ClapHost& host, Signal& signal, kivtest::Audio& inputs, kivtest::Audio& outputs, bool nan)
{
    for (int i = 0; i < blockFrames; ++i) {
        double left, right;
        signal.next(left, right);
        for (auto& port : inputs) {
            // Only channel 0 carries NaN; channel 1 keeps the noise.
            port.channels[0][i] = nan ? std::nanf("") : static_cast<float>(left);
            port.channels[1][i] = static_cast<float>(right);
        }
    }
    require(host.processBlock(inputs, outputs).status != CLAP_PROCESS_ERROR, "process failed");
}
} // namespace

void checkClapRobustness(const std::string& library)
{
    kivtest::ClapHost host;
    require(host.load(library) && host.create() && host.activate(sampleRate), "cannot open " + library);

    for (std::uint32_t i = 0; i < host.paramCount(); ++i) {
        const clap_param_info info = *host.paramInfo(i);
        if ((info.flags & CLAP_PARAM_IS_STEPPED) == 0)
            continue;
        // Every whole value in range, starting from min rounded up: min 0 and max 3 try 0, 1, 2
        // and 3. Each text must read back to exactly that value, compared with ==.
        for (double v = std::ceil(info.min_value); v <= info.max_value; v += 1.0) {
            // A value with no text is typed as an empty string, which must still read back.
            const std::string text = host.valueToText(info.id, v).value_or("");
            require(host.textToValue(info.id, text.c_str()) == v,
                    std::string(info.name) + ": '" + text + "' does not read back");
        }
    }

    Signal signal;
    auto inputs = kivtest::stereoPorts(host.portCount(true), blockFrames);
    auto outputs = kivtest::stereoPorts(host.portCount(false), blockFrames);
    // Four ordinary blocks first; their output is not checked.
    for (int block = 0; block < 4; ++block)
        feed(host, signal, inputs, outputs, false);
    feed(host, signal, inputs, outputs, true);
    // Each of the eight blocks after the NaN one must give only finite samples on every output
    // channel. The output of the NaN block itself is not checked.
    for (int block = 0; block < 8; ++block) {
        feed(host, signal, inputs, outputs, false);
        for (const auto& port : outputs)
            for (const auto& channel : port.channels)
                for (const float s : channel)
                    require(std::isfinite(s), "output not finite after a block of NaN input");
    }
}

} // namespace plugincheck
