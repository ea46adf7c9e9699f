#pragma once
// One block through the built twBandcleave library, in a fresh instance of
// either test host: the crossover set to a mode, both input channels given,
// the three stereo outputs returned. Each run also checks what every block
// must satisfy (every output frame written, no silence flag or constant mask
// on any output) and reports violations as test failures.

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "tests/bandcleave/Response.h"

namespace BandcleaveTest {

enum class Host { Vst3Float, Vst3Double, Clap };

inline std::ostream& operator<<(std::ostream& os, Host host)
{
    switch (host) {
    case Host::Vst3Float:
        return os << "VST3 32-bit";
    case Host::Vst3Double:
        return os << "VST3 64-bit";
    case Host::Clap:
        return os << "CLAP";
    }
    return os;
}

// outputs[bus][channel][frame]
using BusOutputs = std::array<std::array<std::vector<double>, 2>, 3>;

BusOutputs runBlock(Host host, const Mode& mode, double rate, const std::vector<double>& left,
                    const std::vector<double>& right);
BusOutputs runVst3(bool doublePrecision, const Mode& mode, double rate, const std::vector<double>& left,
                   const std::vector<double>& right);
BusOutputs runClap(const Mode& mode, double rate, const std::vector<double>& left, const std::vector<double>& right);

// Stored values as the hosts exchange them.
double storedSplit(double hz);     // log2 of the frequency
double normalizedSplit(double hz); // (stored - min) / (max - min)

} // namespace BandcleaveTest
