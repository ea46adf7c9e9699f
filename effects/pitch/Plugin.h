#pragma once
// twPitch: pitch shifter on a circular stereo delay line read by two heads
// (Heads.h). Head 1's distance behind the newest frame changes by -rate per
// frame, rate = 2^(semitones / 12) - 1, so it plays the input faster (up) or
// slower (down) than it is written. When it runs out of its window it jumps by
// one window length, and near the jump the output crossfades to head 2, one
// window further back. A window is Window Size milliseconds of output long,
// or that times a random factor in [0.5, 2] drawn for every window.
//
// Dead band: within 0.001 of ratio 1 (under about 0.0173 semitones) the heads
// stop where they are and the output fades linearly from them to the dry
// input over 20 ms; then the heads start again from where a new instance's
// are, so the input passes exactly and without delay. Leaving the band
// during the fade fades back to the heads.

#include <atomic>
#include <cstdint>

#include "effects/pitch/Heads.h"
#include "effects/pitch/StereoLine.h"
#include "kiv/AudioBus.h"
#include "kiv/Parameter.h"
#include "kiv/PluginBase.h"
#include "kiv/dsp/Random.h"
#include "kiv/dsp/Stereo.h"

namespace Pitch {

inline const char* const windowModeNames[] = {"Fixed", "Random"};

class Plugin : public kiv::PluginBase {
public:
    enum Id : std::uint32_t { Detune = 0, WindowSize = 1, Overlap = 2, WindowMode = 3 };

    explicit Plugin(kiv::IHost& host);

    // Main thread: a line of ten seconds at `rate` (a power of two of
    // frames), cleared. The heads keep their places and windows; a fade into
    // the dead band ends at once.
    void setSampleRate(std::int32_t rate);
    // Nothing is cleared: the output goes on where it was.
    void reset() {}
    // Audio thread between blocks (or main thread before activation). Detune
    // and Window Size take effect on the next window; Overlap and Window Mode
    // are read at every window change.
    void parameterChanged(std::uint32_t id);
    // Any thread: frames after which the output of a silent input is silent,
    // covering the farthest frame any head can read at the current settings.
    std::uint32_t tailFrames() const { return tail.load(std::memory_order_relaxed); }

    // Audio thread.
    template <class Sample>
    void process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
    {
        if (line.empty()) { // no rate yet: nothing to read from
            kiv::processStereo(inputs[0], outputs[0], frames, [](Pair x) { return x; });
            return;
        }
        Heads h = heads; // kept in registers for the block
        bool fadeOn = fading;
        kiv::processStereo(inputs[0], outputs[0], frames, [&](Pair x) {
            line.write(x);
            Pair y = h.read(line);
            h.delay = h.delay - h.rate;
            if (h.rate > 0.0 && h.delay < 0.0)
                h = windowUp(h);
            else if (h.rate < 0.0 && h.delay >= h.window)
                h = windowDown(h);
            if (fadeOn)
                y = fade(x, y, h, fadeOn);
            return y;
        });
        heads = h;
        fading = fadeOn;
        line.clearNonFinite(frames);
    }

    // One factor in [0.5, 2], even on a log scale: 2^x for a uniform draw x
    // in [-1, 1), by kiv::fastExp2 in single precision. Advances the generator.
    double randomFactor();

    //                         id          name           unit  min     max     default decimals
    kiv::ParameterLinear detune{Detune,     "Detune",      "st", -12.0f, 12.0f,  0.0f,   2};
    kiv::ParameterLog windowSize{WindowSize, "Window Size", "ms", 2.0f,   800.0f, 40.0f,  1};
    kiv::ParameterLinear overlap{Overlap,   "Overlap",     "%",  0.0f,   100.0f, 50.0f,  1};
    kiv::ParameterEnum windowMode{WindowMode, "Window Mode", windowModeNames, 2,   0};

    kiv::Random randomState{kiv::Random::leftSeed};
    std::uint64_t sampleRate = 44100;
    Heads heads;
    double baseWindow = 0.0; // window before random scaling, in frames of distance
    StereoLine line;

    // The fade between the heads and the dry input: the heads' weight is
    // fadePosition / fadeLength.
    std::int32_t fadeLength = 44100 / 50;
    std::int32_t fadePosition = 44100 / 50;
    bool fading = false;

private:
    // Window changes, head 1 having run out of its window going up (past the
    // newest frame) or down (one window behind).
    Heads windowUp(Heads h);
    Heads windowDown(Heads h);
    // The next window: baseWindow, times randomFactor() in Random mode.
    double nextWindow();
    double overlapFraction() const { return static_cast<double>(overlap.fraction()); }
    void updateBaseWindow();
    void updateTail(const Heads& h);

    // One frame of the dead band's fade between the heads' output y and the
    // dry input x: toward x while rate is 0, back toward y otherwise. Ends
    // (fadeOn false) at either side; at the dry side the heads come to rest.
    Pair fade(Pair x, Pair y, Heads& h, bool& fadeOn)
    {
        if (h.rate == 0.0) {
            if (--fadePosition == 0) {
                h = Heads{};
                fadePosition = fadeLength;
                fadeOn = false;
                updateTail(h);
                return x;
            }
        } else if (++fadePosition == fadeLength) {
            fadeOn = false;
            return y;
        }
        const double weight = static_cast<double>(fadePosition) / static_cast<double>(fadeLength);
        return (y - x) * weight + x;
    }

    std::atomic<std::uint32_t> tail{0};
};

} // namespace Pitch
