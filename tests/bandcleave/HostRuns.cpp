/*
 * Picks the VST3 or CLAP runner for a host, and turns a split in hertz into its stored log2 value
 * or its position between the 20 Hz and 22000 Hz bounds.
 */
#include "tests/bandcleave/HostRuns.h"

#include <cmath>

namespace BandcleaveTest {

BusOutputs runBlock(Host host, const Mode& mode, double rate, const std::vector<double>& left,
                    const std::vector<double>& right)
{
    switch (host) {
    case Host::Vst3Float:
        return runVst3(false, mode, rate, left, right);
    case Host::Vst3Double:
        return runVst3(true, mode, rate, left, right);
    case Host::Clap:
        return runClap(mode, rate, left, right);
    }
    return {};
}

double storedSplit(double hz) { return std::log2(hz); }

double normalizedSplit(double hz)
{
    // The bounds are rounded to float before log2, as single-precision limits; 1000 Hz gives
    // (9.966 - 4.322) / 10.103, about 0.559.
    const double min = std::log2(20.0f);
    const double max = std::log2(22000.0f);
    return (std::log2(hz) - min) / (max - min);
}

} // namespace BandcleaveTest
