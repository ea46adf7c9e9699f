#pragma once
// twComp: stereo compressor with downward and upward soft-knee gain, attack and
// release, output gain and an optional look-ahead limiter. The look-ahead
// delays the whole signal and is reported to the host as latency; the gain
// computer's largest overshoot is offered to the host's gain-reduction meter.

#include <cstdint>

#include "effects/comp/Compressor.h"
#include "effects/comp/ParameterCubic.h"
#include "kiv/AudioBus.h"
#include "kiv/IHost.h"
#include "kiv/Parameter.h"
#include "kiv/PluginBase.h"

namespace Comp {

inline const char* const limiterAttackNames[] = {"Off", "0 ms", "1 ms", "2 ms", "4 ms", "8 ms"};

class Plugin : public kiv::PluginBase {
public:
    // There is no id 6.
    enum Id : std::uint32_t {
        ThreshDown = 0,
        ThreshUp = 1,
        Ratio = 2,
        Attack = 3,
        Release = 4,
        Output = 5,
        LimiterAttack = 7,
    };

    explicit Plugin(kiv::IHost& host);

    // Main thread. Also reports the look-ahead delay at the new rate.
    void setSampleRate(std::int32_t rate);
    void reset();
    // Audio thread between blocks (or main thread before activation); never
    // allocates and never throws.
    void parameterChanged(std::uint32_t id);
    // Audio thread. Bus 0 in, bus 0 out, two channels each; the core runs in
    // single precision for both sample types.
    void process(const kiv::AudioBus<float>* inputs, kiv::AudioBus<float>* outputs, std::uint32_t frames);
    void process(const kiv::AudioBus<double>* inputs, kiv::AudioBus<double>* outputs, std::uint32_t frames);
    // Any thread: the largest overshoot over the downward threshold since the
    // previous call, in dB (0 or below); the read and the clear are one step.
    float gainReductionDb() { return compressor.takePeak() * -6.0206f; }
    // Any thread: the output ends when the look-ahead has passed the last
    // input; the gain only scales the delayed signal.
    std::uint32_t tailFrames() const { return compressor.lookaheadDelayFor(limiterSeconds()); }

    // Listing order.
    //                               id             name              unit  min      max      initial  decimals
    kiv::ParameterLinear threshDown{  ThreshDown,    "Thresh Down",    "dB", -36.0f,  0.0f,    0.0f,    1};
    kiv::ParameterLinear threshUp{    ThreshUp,      "Thresh Up",      "dB", -36.0f,  -6.0f,   -36.0f,  1};
    kiv::ParameterLog ratio{          Ratio,         "Ratio",          "",   1.0f,    20.0f,   1.0f,    1};
    ParameterCubic attack{            Attack,        "Attack",         "ms", 0.0f,    20.0f,   1.0f,    2};
    kiv::ParameterLog release{        Release,       "Release",        "ms", 40.0f,   1000.0f, 200.0f,  1};
    kiv::ParameterEnum limiterAttack{ LimiterAttack, "Limiter Attack", limiterAttackNames,         0};
    kiv::ParameterLinear output{      Output,        "Output",         "dB", -24.0f,  0.0f,    0.0f,    1};

private:
    template <class Sample>
    void processBlock(const kiv::AudioBus<Sample>* inputs, kiv::AudioBus<Sample>* outputs, std::uint32_t frames);
    void applyLimiterAttack();
    float limiterSeconds() const;

    Compressor compressor;
};

} // namespace Comp
