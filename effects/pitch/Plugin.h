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

#include <emmintrin.h>

#include "effects/pitch/Heads.h"
#include "effects/pitch/StereoIo.h"
#include "effects/pitch/StereoLine.h"
#include "kiv/AudioBus.h"
#include "kiv/ChangedIds.h"
#include "kiv/Parameter.h"
#include "kiv/PluginBase.h"
#include "kiv/dsp/FlushToZero.h"
#include "kiv/dsp/Random.h"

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
    // Audio thread between blocks (or main thread before activation), for
    // every change a host sends: notes the id.
    void parameterChanged(std::uint32_t id) { changed.note(id); }
    // The same threads, once a block after its changes, for each id noted:
    // Detune sets head 1's speed at once; the window length follows Detune
    // and Window Size at the next window change, where Overlap and Window
    // Mode are read.
    void updateDerived();
    // Any thread: frames after which the output of a silent input is silent,
    // covering the farthest frame any head can read at the current settings.
    std::uint32_t tailFrames() const { return tail.load(std::memory_order_relaxed); }

    // Audio thread.
    template <class Sample>
    void process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames)
    {
        const kiv::ScopedFlushToZero flushToZero;
        const StereoIo<Sample> io(inputs[0], outputs[0]);
        if (line.empty()) { // no rate yet: nothing to read from
            for (std::uint32_t i = 0; i < frames; ++i)
                io.store(i, io.load(i));
            return;
        }
        NonFiniteCheck check;
        if (heads.rate == 0.0 && !fading && heads.atRest()) {
            // Heads at rest in the dead band read the newest frame with
            // weight 1: the output is the input. The line is still written,
            // for when the band is left.
            for (std::uint32_t i = 0; i < frames; ++i) {
                const __m128d x = io.load(i);
                check.add(x);
                line.write(x);
                io.store(i, x);
            }
        } else {
            for (std::uint32_t i = 0; i < frames;)
                i = fading ? run<true>(io, i, frames, check) : run<false>(io, i, frames, check);
        }
        if (check.found())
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
    // What one noted id changes.
    void applyChange(std::uint32_t id);
    kiv::ChangedIds changed;
    // Collects, without a branch, whether any input sample was not finite:
    // adding one to an all-ones exponent field carries into the sign bit.
    struct NonFiniteCheck {
        __m128i carried = _mm_setzero_si128();
        void add(__m128d x)
        {
            const __m128i exponent = _mm_and_si128(_mm_castpd_si128(x), _mm_set1_epi64x(0x7ff0000000000000ll));
            carried = _mm_or_si128(carried, _mm_add_epi64(exponent, _mm_set1_epi64x(0x0010000000000000ll)));
        }
        bool found() const { return (_mm_movemask_pd(_mm_castsi128_pd(carried)) & 3) != 0; }
    };

    // Frames from i on, until the block ends or a window change or the end
    // of the dead band's fade is due (handled by finishFrame, outside the
    // loop so the loop keeps its state in registers). Returns the next frame.
    //
    // Per frame: the input becomes the newest frame of the line; the heads
    // read y; in a fade the output is (y - x) p + x with the heads' weight
    // p = fadePosition / fadeLength, moving toward 0 while rate is 0 (the
    // dead band) and back toward 1 otherwise; then head 1 moves by -rate.
    template <bool Fading, class Sample>
    std::uint32_t run(const StereoIo<Sample>& io, std::uint32_t i, const std::uint32_t frames, NonFiniteCheck& check)
    {
        Heads h = heads;
        std::int32_t position = fadePosition;
        NonFiniteCheck seen = check;
        bool ended = false;
        bool up = false;
        bool down = false;
        while (i < frames) {
            const __m128d x = io.load(i);
            seen.add(x);
            line.write(x);
            __m128d y = h.readLanes(line);
            if constexpr (Fading) {
                position += h.rate == 0.0 ? -1 : 1;
                if (position == 0) {
                    y = x;
                    ended = true;
                } else if (position == fadeLength) {
                    ended = true;
                } else {
                    const double p = static_cast<double>(position) / static_cast<double>(fadeLength);
                    y = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(y, x), _mm_set1_pd(p)), x);
                }
            }
            io.store(i++, y);
            h.delay = h.delay - h.rate;
            up = h.rate > 0.0 && h.delay < 0.0;
            down = h.rate < 0.0 && h.delay >= h.window;
            if (up || down || ended)
                break;
        }
        heads = h;
        fadePosition = position;
        check = seen;
        if (up || down || ended)
            finishFrame(up, down, ended);
        return i;
    }

    // The rare end of a frame: a window change (head 1 going up past the
    // newest frame, or down one window behind) and the end of a fade, at
    // whose dry end the heads come to rest where a new instance's are.
    void finishFrame(bool up, bool down, bool fadeEnded);
    // The next window: baseWindow, times randomFactor() when Window Mode
    // rounds to 1 (Random); the stored value is read at each window change.
    double nextWindow();
    double overlapFraction() const { return static_cast<double>(overlap.fraction()); }
    void updateBaseWindow();
    // Publishes the tail for the heads' current places and windows.
    void updateTail(const Heads& h);

    std::atomic<std::uint32_t> tail{0};
};

} // namespace Pitch
