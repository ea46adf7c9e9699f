#pragma once
// twDelay: a stereo delay line with feedback. Each channel's time is a base
// (100 ms, or an eighth note at the host's tempo) times its own factor, at
// most 4 s, reached through two one-pole glides of about 20 ms. The read
// position is modulated by a triangle or sine LFO and, in the Tape character,
// by random wow; the feedback path adds tape saturation and hiss, passes a
// high cut and a low cut filter and can cross the channels (ping-pong). The
// output mixes the dry input with the wet signal at a stereo width and an
// output gain. Both channels run together as pairs of doubles. No latency;
// the transport is read once a block while the base is "1/8 note".

#include <atomic>
#include <cstdint>
#include <vector>

#include "effects/delay/EchoTail.h"
#include "effects/delay/FeedbackGains.h"
#include "effects/delay/Names.h"
#include "effects/delay/Parameters.h"
#include "effects/delay/WowFilter.h"
#include "kiv/AudioBus.h"
#include "kiv/ChangedIds.h"
#include "kiv/PluginBase.h"
#include "kiv/dsp/OnePole.h"
#include "kiv/dsp/Pair.h"
#include "kiv/dsp/Random.h"
#include "kiv/dsp/RotatingPhasor.h"

namespace Delay {

using Pair = kiv::Pair<double>;

class Plugin : public kiv::PluginBase {
public:
    enum Id : std::uint32_t {
        DelayFactorL = 0,
        DelayBase = 1,
        DelayFactorR = 2,
        DelayLink = 4,
        Feedback = 5,
        LowCut = 6,
        HighCut = 7,
        ModDepth = 8,
        ModWave = 9,
        ModRate = 10,
        ModStereo = 11,
        PingPong = 12,
        Width = 13,
        Input = 16,
        Mix = 17,
        Output = 18,
        Character = 19,
    };

    explicit Plugin(kiv::IHost& host);

    // Main thread. Sizes the line for 4 s at the new rate (a power of two of
    // frames), clears it and recomputes what depends on the rate; the glides,
    // LFO phases and noise go on. Rates below 1 Hz are ignored.
    void setSampleRate(std::int32_t rate);
    // Clears the line and the cut filters; the delay starts at the last
    // block's target without a glide.
    void reset();
    // Audio thread, between blocks, for every change a host sends: notes
    // what moved.
    void parameterChanged(std::uint32_t id) { changed.note(id); }
    // Audio thread, once a block after its changes: recomputes what derives
    // from the parameters that moved, and the tail they give, so that a host
    // hears of a new tail before the block plays.
    void updateDerived();
    // Audio thread. Reads channels 0 and 1 of input and output bus 0, which
    // may share memory; never marks the output silent.
    template <class Sample>
    void process(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames);

    // Frames the output can go on after the input falls silent: the echoes
    // until they are below -90 dBFS (EchoTail.h), kiv::infiniteTail where the
    // loop sustains itself. Any thread.
    std::uint32_t tailFrames() const { return tail.load(std::memory_order_relaxed); }

    //                                  id            name              unit / entries     min     max       initial decimals
    kiv::ParameterEnum   delayBase{   DelayBase,    "Delay Base",     baseNames,                            0.0f};
    kiv::ParameterLog    delayFactorL{DelayFactorL, "Delay Factor L", "x",               0.01f,  8.0f,     1.0f,     3};
    kiv::ParameterLog    delayFactorR{DelayFactorR, "Delay Factor R", "x",               0.01f,  8.0f,     1.0f,     3};
    kiv::ParameterSwitch delayLink{   DelayLink,    "Delay Link",                                          0.0f};
    ParameterHyper       feedback{    Feedback,     "Feedback",       "%",               0.0f,   100.0f,   0.0f};
    ParameterLocut       lowCut{      LowCut,       "Low Cut",        "Hz",              20.0f,  2000.0f,  20.0f,    1};
    ParameterHicut       highCut{     HighCut,      "High Cut",       "Hz",              200.0f, 20000.0f, 20000.0f, 1};
    kiv::ParameterLinear modDepth{    ModDepth,     "Mod Depth",      "%",               0.0f,   100.0f,   0.0f,     1};
    kiv::ParameterEnum   modWave{     ModWave,      "Mod Wave",       waveNames,                            0.0f};
    kiv::ParameterLog    modRate{     ModRate,      "Mod Rate",       "Hz",              0.1f,   10.0f,    1.0f,     2};
    kiv::ParameterSwitch modStereo{   ModStereo,    "Mod Stereo",                                          0.0f};
    kiv::ParameterEnum   input{       Input,        "Input",          inputNames,                           0.0f};
    kiv::ParameterEnum   pingPong{    PingPong,     "Ping Pong",      pingPongNames,                        0.0f};
    kiv::ParameterEnum   character{   Character,    "Character",      characterNames,                       0.0f};
    kiv::ParameterLinear width{       Width,        "Width",          "%",               0.0f,   200.0f,   100.0f,   1};
    kiv::ParameterPercent mix{        Mix,          "Mix",                                                 50.0f};
    kiv::ParameterLinear output{      Output,       "Output",         "dB",              -12.0f, 12.0f,    0.0f,     1};

    // Ring of interleaved stereo frames (left at 2j, right at 2j + 1).
    std::vector<double> delayLine;
    std::int32_t writeIndex = 0; // the most recently written frame
    std::int32_t indexMask = 0;  // frames in the line minus 1
    kiv::OnePoleLowpass highCutFilter;
    kiv::OnePoleHighpass lowCutFilter;
    kiv::Random noiseLeft{kiv::Random::leftSeed};
    kiv::Random noiseRight{kiv::Random::rightSeed};
    WowFilter wowFilter;
    Pair depthFactor;             // modulation depth as a fraction of the delay
    kiv::RotatingPhasor sinePhasor{0.5};
    Pair trianglePhase;           // in [0, 2)
    Pair lfoIncrement;            // LFO rate / sample rate
    Pair targetDelay;             // this block's delays in samples
    Pair smoothedDelay1;
    Pair smoothedDelay2;          // the delays in use
    Pair smoothingCoefficient;
    Pair feedbackGain;
    kiv::Pair<std::uint64_t> inputMask{~0ull, ~0ull};
    Pair dryGain{1.0, 1.0};
    Pair directGain{1.0, 1.0};
    Pair crossGain;
    double sampleRate = 44100.0;
    double feedbackAmount = 0.0;  // Feedback as a fraction
    double feedbackLog2 = 0.0;    // log2(feedbackAmount) while it is above 0
    double loopPeak = 1.0;        // peak gain of the engaged cut filters
    double loopSum = 1.0;         // their largest gain for any signal
    bool highCutOn = false;
    bool lowCutOn = false;

private:
    // What a block reads once, before its frames.
    struct Block {
        long pingPong;
        bool tape;
        bool sine;
        bool stereo;
    };
    Block beginBlock();
    template <class Sample>
    void runFrames(const Block& block, const Sample* inL, const Sample* inR, Sample* outL, Sample* outR,
                   std::uint32_t frames);
    // Clears everything the input reaches when a block left a non-finite
    // value in the loop.
    void recover();

    // The two delays in samples for a base time in seconds.
    Pair delaysFor(double base) const;
    void updateRateDerived();
    void updateLowCut();
    void updateHighCut();
    void updateLoopPeak();
    void updateModDepth();
    void updateModRate();
    void updateGains();
    void updateFeedbackGains(double delayL, double delayR);
    void refreshTail();
    void updateTail(Pair delays);

    double lastBase = 0.1; // base time of the last block, seconds
    EchoLoop echoLoop;      // the loop echoCounts was worked out for, once known
    bool echoKnown = false;
    Pair echoCounts;
    std::atomic<std::uint32_t> tail{0};
    kiv::ChangedIds changed;
};

} // namespace Delay
