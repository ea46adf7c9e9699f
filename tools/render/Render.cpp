/*
 * Renders a whole input buffer offline through an already created CLAP instance and times the
 * block loop in process CPU seconds. renderThrough gives every input and output port two zeroed
 * float channels, copies the input into the first input port, activates the instance and queues
 * the parameter values on a ClapBlock. It then walks the padded length in blockSize steps, setting
 * the transport before each process call. Afterwards it re-activates if a restart was requested,
 * so the latency it reads is current, and then deactivates.
 */
#include "tools/render/Render.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "kiv/dsp/FlushToZero.h"
#include "tests/hosts/clap/ClapBlock.h"

namespace render {

using kivtest::ClapBlock;

namespace {

// CLOCK_PROCESS_CPUTIME_ID counts CPU time of the whole process, so plug-in worker threads count
// and waiting does not.
double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

} // namespace

RenderResult renderThrough(ClapInstance& instance, const Audio& input, const RenderSettings& settings)
{
    if (input.channels.empty() || input.channels.size() > 2)
        throw std::runtime_error("the input must have one or two channels");
    const double rate = input.sampleRate;
    // The tail is rounded to whole frames: 0.01 s at 48000 Hz adds 480 frames of zero input.
    const std::size_t total = input.frames() + static_cast<std::size_t>(std::llround(settings.tailSeconds * rate));

    std::vector<std::vector<float>> in(2 * instance.inputPorts(), std::vector<float>(total, 0.0f));
    // With no input ports `in` is empty and nothing is copied; the min index makes channel 1 reuse
    // channel 0 for a mono input.
    for (std::size_t c = 0; c < 2 && !in.empty(); ++c)
        std::copy(input.channels[std::min(c, input.channels.size() - 1)].begin(),
                  input.channels[std::min(c, input.channels.size() - 1)].end(), in[c].begin());
    RenderResult result;
    result.output.sampleRate = input.sampleRate;
    result.output.channels.assign(2 * instance.outputPorts(), std::vector<float>(total, 0.0f));

    instance.activate(rate, settings.blockSize);
    ClapBlock block(instance);
    for (const auto& [param, value] : settings.values)
        if (!block.queueValue(*param, value))
            throw std::runtime_error("too many parameter values");
    std::vector<float*> inPointers(in.size());
    std::vector<float*> outPointers(result.output.channels.size());

    {
        // Flush-to-zero covers only the block loop and ends before the re-activation below.
        const kiv::ScopedFlushToZero flushToZero;
        const double start = processCpuSeconds();
        for (std::size_t position = 0; position < total; position += settings.blockSize) {
            // The last block may be short: 12480 frames in blocks of 100 end with an 80-frame
            // block.
            const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(settings.blockSize, total - position));
            for (std::size_t c = 0; c < in.size(); ++c)
                inPointers[c] = in[c].data() + position;
            for (std::size_t c = 0; c < outPointers.size(); ++c)
                outPointers[c] = result.output.channels[c].data() + position;
            const double seconds = static_cast<double>(position) / rate;
            // The beat position follows from elapsed time at a fixed tempo: 1.5 s at 120 bpm gives
            // beat 3.
            block.setTransport(settings.tempo, seconds * settings.tempo / 60.0, seconds);
            block.process(inPointers.data(), outPointers.data(), frames);
        }
        result.cpuSeconds = processCpuSeconds() - start;
    }

    // A latency set during the render reaches the host at the next activation.
    if (instance.restartRequested())
        instance.activate(rate, settings.blockSize);
    result.latency = instance.latency();
    instance.deactivate();
    return result;
}

} // namespace render
