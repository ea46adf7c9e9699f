#pragma once
// Erosion: roughens a stereo signal. "Normal" reads the input back from a very
// short delay line (up to 6 ms at full depth) whose delay is modulated sample
// by sample, anti-aliased by integrating before the line and differentiating
// after it (DelayLine.h). "Ring Mod" multiplies the input by the modulator and
// mixes the product with the dry input. The modulator is a sine (a rotating
// phasor) or band-passed noise, the same on both channels or, as "Wide Noise",
// different on each. No latency, no events, no transport.

#include <cstdint>
#include <vector>

#include "effects/erosion/BandpassSvf.h"
#include "effects/erosion/DelayLine.h"
#include "effects/erosion/Names.h"
#include "effects/erosion/Noise.h"
#include "kiv/AudioBus.h"
#include "kiv/ChangedIds.h"
#include "kiv/PluginBase.h"
#include "kiv/dsp/RotatingPhasor.h"

namespace Erosion {

class Plugin : public kiv::PluginBase {
public:
    enum Id : std::uint32_t { Mode = 0, Source = 1, Frequency = 2, Q = 3, Depth = 4 };

    explicit Plugin(kiv::IHost& host);

    // Main thread, never during a block. Sizes and clears the delay line for
    // the rate (rate / 10 frames rounded up to a power of two, at least one
    // frame) and recomputes the depth and the frequency-dependent values.
    // Rates outside 1..768000 Hz are taken as the nearest of those.
    void setSampleRate(std::int32_t rate);
    // Clears the delay line, the integrator, the differentiator and the noise
    // filter; the phasor and the noise generators run on.
    void reset();
    // Audio thread, between blocks, for every change a host sends: notes the
    // id. Ids above 4 are ignored.
    void parameterChanged(std::uint32_t id) { changed.note(id); }
    // Audio thread, once a block after its changes: what derives from the
    // parameters noted.
    void updateDerived();
    // Audio thread. Reads channels 0 and 1 of input bus 0, writes those of
    // output bus 0; they may share memory.
    template <class Sample>
    void process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames);
    // Frames of output after the input falls silent: none in "Ring Mod"; in
    // "Normal" the reach of the reads (the depth for the sine, a few times it
    // for noise) plus the integrator leak's decay, which the differentiator
    // passes on as a slow tail.
    std::uint32_t tailFrames() const;

    // The leak's tail. Full-scale noise leaves the integral I with an RMS of
    // sqrt(1/3) / sqrt(1 - 0.9999²) = 40.8; once the read has passed the last
    // input, the output is the integral's slope, 1e-4 I 0.9999^n, whose crests
    // (three times its RMS, 0.0122) fall below -90 dBFS after this many
    // frames.
    static constexpr std::uint32_t leakDecayFrames = 59590;
    static constexpr std::int32_t minSampleRate = 1;
    static constexpr std::int32_t maxSampleRate = 768000;

    //                          id         name         names/unit   count/min  max       default  decimals
    kiv::ParameterEnum mode{     Mode,      "Mode",      modeNames,   2,                   0};
    kiv::ParameterEnum source{   Source,    "Source",    sourceNames, 3,                   0};
    kiv::ParameterLog frequency{ Frequency, "Frequency", "Hz",        40.0f,     16000.0f, 800.0f,  1};
    kiv::ParameterLinear q{      Q,         "Q",         "%",         0.0f,      100.0f,   0.0f,    1};
    kiv::ParameterLinear depth{  Depth,     "Depth",     "%",         0.0f,      100.0f,   50.0f,   1};

    // Interleaved (left, right) integrals; sized and cleared by setSampleRate.
    std::vector<double> delayLine;
    DelayLine line;                      // over delayLine
    kiv::RotatingPhasor phasor{1.0};     // x = sin, y = cos; rotation set by the frequency
    Noise noise;
    double damping = 2.0;                // k of the noise filter
    double bandpassNorm = 1.0;           // sqrt(k / 2)
    BandpassSvf svfState;
    std::int32_t modeIndex = Normal;
    std::int32_t sourceIndex = MonoNoise;
    float svfG = 0.1f;                   // pi f / fs
    float depthAmount = 0.0f;            // "Normal": the largest delay in samples; "Ring Mod": the wet fraction
    double noiseGain = 1.0;              // 80 / sqrt(f)
    std::uint32_t sampleRate = 44100;

private:
    // What one noted id changes.
    void applyChange(std::uint32_t id);
    kiv::ChangedIds changed;
    void updateDepth();
    void updateFrequency();
};

extern template void Plugin::process<float>(const kiv::AudioBus<float>*, kiv::AudioBus<float>*, std::uint32_t);
extern template void Plugin::process<double>(const kiv::AudioBus<double>*, kiv::AudioBus<double>*, std::uint32_t);

} // namespace Erosion
