#pragma once
// twDelay loaded from its built library as a host loads it, behind one small
// interface so every acoustic test runs through CLAP and through VST3 with
// 32- and 64-bit samples alike. Values are typed as text, as a user types
// them, and reach the plug-in with the next block; the transport carries the
// given tempo, or none.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Signals.h"

namespace delaytest {

enum Id : std::uint32_t {
    FactorL = 0, Base = 1, FactorR = 2, Link = 4, Feedback = 5, LowCut = 6, HighCut = 7, ModDepth = 8,
    ModWave = 9, ModRate = 10, ModStereo = 11, PingPong = 12, Width = 13, Input = 16, Mix = 17, Output = 18,
    Character = 19,
};

class Rig {
public:
    virtual ~Rig() = default;
    // Types a value as shown ("50", "1/8 note"); false when the plug-in refuses it.
    virtual bool type(Id id, const std::string& text) = 0;
    // Processes `in` in blocks of 512 frames with the tempo on the transport.
    virtual Stereo run(const Stereo& in, std::optional<double> tempo = std::nullopt) = 0;

    // Lets the glide from creation reach its target.
    void settle(std::optional<double> tempo = std::nullopt) { run(silence(44100), tempo); }
};

enum class Standard { Clap, Vst3Float, Vst3Double };
const char* nameOf(Standard standard);
std::unique_ptr<Rig> makeRig(Standard standard, double rate = 44100.0);

} // namespace delaytest
