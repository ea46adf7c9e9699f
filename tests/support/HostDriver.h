#pragma once
// What host-level tests ask of a plug-in host, so that one test runs a built
// library through the CLAP and the VST3 test host alike (ClapDriver.h,
// Vst3Driver.h). Both drivers offer:
//
//   Driver(path[, ranges])   load the library and create one instance
//   activate(rate)           the first call activates; later ones change the rate
//   set(id, stored)          a stored value for the next block
//   setHostValue(id, v)      the host's own value for the next block (CLAP: the
//                            stored value; VST3: normalised)
//   hostValueOf(id, text)    the host's value for a typed text, as the plug-in reads it
//   process(buses, frames)   every bus through, in blocks; pending values go
//                            with the first block
//   run(mono, frames)        the same signal on both channels of bus 0; the
//                            left output (which must equal the right)
//   latency()                the latency after answering any restart request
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
