#pragma once
// What host-level tests ask of a plug-in host, so that one test runs a built
// library through the CLAP and the VST3 test host alike (ClapDriver.h,
// Vst3Driver.h). Both drivers offer:
//
//   Sample                   the sample type the host processes
//   Driver::pathOf(name)     the file of a built plug-in, as this standard loads it
//   Driver(path[, ranges])   load the library and create one instance
//   activate(rate)           the first call activates; later ones change the rate
//   set(id, stored)          a stored value for the next block
//   play(tempo)              a playing transport at this tempo from the next
//                            block on, its position following the frames processed
//   stop()                   no transport from the next block on
//   setHostValue(id, v)      the host's own value for the next block (CLAP: the
//                            stored value; VST3: normalised)
//   hostValueOf(id, text)    the host's value for a typed text, as the plug-in reads it
//   process(buses, frames)   every bus through, in blocks; pending values go
//                            with the first block
//   run(mono, frames)        the same signal on both channels of bus 0; the
//                            left output (which must equal the right)
//   latency()                the latency after answering any restart request
//   restartRequests()        how many restarts the plug-in asked for so far
//   save(), load(bytes)      the plug-in's state
//   storedValue(id)          a parameter's stored value as the host reads it
//                            (VST3: mapped back over the stored ranges)
//   meter()                  the gain reduction measured since the last call (dB)
//   pause()                  processing stopped and started again, as a host
//                            does between two playbacks (the plug-in resets)
//   parameterCount(), parameterName(index), parameterId(index),
//   automatable(index)       the parameter list as the host shows it
//   text(id, stored)         the text the plug-in shows for a stored value
//                            (CLAP with the unit, VST3 without)
//   storedFromText(id, text) the stored value a typed text gives
//
// Stored values go to VST3 normalised over the stored ranges the test gives.

#include <cstdint>
#include <span>

namespace kivtest {

struct StoredRange {
    std::uint32_t id;
    float min;
    float max;
};

// (stored - min) / (max - min) in double; 0 for an id the table lacks.
inline double normaliseStored(std::span<const StoredRange> ranges, std::uint32_t id, float stored)
{
    for (const StoredRange& r : ranges)
        if (r.id == id)
            return (static_cast<double>(stored) - r.min) / (static_cast<double>(r.max) - r.min);
    return 0.0;
}

} // namespace kivtest
