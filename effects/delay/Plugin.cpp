#include "effects/delay/Plugin.h"

#include <algorithm>
#include <cmath>

#include "effects/delay/EchoTail.h"
#include "effects/delay/LoopPeak.h"
#include "kiv/EffectTraits.h"
#include "kiv/Tail.h"
#include "kiv/dsp/FastMath.h"
#include "kiv/dsp/StereoWidth.h"

namespace Delay {

static_assert(kiv::Effect<Plugin>);
static_assert(kiv::OffersTail<Plugin>);

namespace {

// The longest delay, in seconds.
constexpr double maxSeconds = 4.0;

} // namespace

Plugin::Plugin(kiv::IHost& host) : kiv::PluginBase(host)
{
    params = {&delayBase, &delayFactorL, &delayFactorR, &delayLink, &feedback, &lowCut,
              &highCut,   &modDepth,     &modWave,      &modRate,   &modStereo, &input,
              &pingPong,  &character,    &width,        &mix,       &output};
    // One silent frame, so a block before setSampleRate reads inside the line.
    delayLine.assign(2, 0.0);
    // Everything derived starts from the defaults at the default rate; the
    // first hand-over recomputes it all.
    updateRateDerived();
    for (const kiv::Parameter* p : params)
        parameterChanged(p->id);
    updateDerived();
}

void Plugin::setSampleRate(std::int32_t rate)
{
    if (rate < 1)
        return;
    sampleRate = static_cast<double>(rate);
    const std::uint32_t frames = kiv::nextPow2(4u * static_cast<std::uint32_t>(rate));
    delayLine.resize(2 * static_cast<std::size_t>(frames));
    std::fill(delayLine.begin(), delayLine.end(), 0.0);
    writeIndex = 0;
    indexMask = static_cast<std::int32_t>(frames - 1);
    updateRateDerived();
}

void Plugin::updateRateDerived()
{
    smoothingCoefficient = Pair::both(1.0 / (0.02 * sampleRate + 0.52));
    wowFilter.setRate(sampleRate);
    updateLowCut();
    updateHighCut();
    updateModRate();
    refreshTail();
}

void Plugin::reset()
{
    std::fill(delayLine.begin(), delayLine.end(), 0.0);
    highCutFilter.reset();
    lowCutFilter.reset();
    smoothedDelay1 = targetDelay;
    smoothedDelay2 = targetDelay;
}

void Plugin::recover()
{
    std::fill(delayLine.begin(), delayLine.end(), 0.0);
    highCutFilter.reset();
    lowCutFilter.reset();
}

void Plugin::updateDerived()
{
    const kiv::ChangedIds moved = changed.take();
    if (moved.empty())
        return;
    if (moved.has(Feedback)) {
        // The shown percentage as a fraction, following the host's modulation.
        feedbackAmount = static_cast<double>(feedback.toExternal(feedback.modulated())) * 0.01;
        if (feedbackAmount > 0.0)
            feedbackLog2 = std::log2(feedbackAmount);
    }
    if (moved.has(LowCut))
        updateLowCut();
    if (moved.has(HighCut))
        updateHighCut();
    if (moved.has(ModDepth))
        updateModDepth();
    if (moved.has(ModRate))
        updateModRate();
    if (moved.has(PingPong)) {
        const long mode = pingPong.index();
        inputMask = {mode == 1 ? 0ull : ~0ull, mode == 2 ? 0ull : ~0ull};
    }
    if (moved.hasAny({Width, Mix, Output}))
        updateGains();
    if (moved.hasAny({Feedback, LowCut, HighCut, PingPong, Width, Mix, Output, DelayFactorL, DelayBase, DelayFactorR,
                      DelayLink, Input, Character}))
        refreshTail();
}

void Plugin::updateLowCut()
{
    lowCutOn = lowCut.engaged();
    if (lowCutOn) {
        const double fc = std::exp2(lowCut.modulated());
        // The bilinear high-pass needs fc below half the rate (a concern only
        // at rates below 4 kHz): closer to it the coefficients grow without
        // bound, beyond it the filter is unstable.
        lowCutFilter.setRatio(std::min(fc / sampleRate, 0.49));
    }
    updateLoopPeak();
}

void Plugin::updateHighCut()
{
    highCutOn = highCut.engaged();
    if (highCutOn)
        highCutFilter.setRatio(static_cast<double>(std::exp2(highCut.modulated())) / sampleRate);
    updateLoopPeak();
}

void Plugin::updateLoopPeak()
{
    loopPeak = cascadePeak(highCutOn ? &highCutFilter : nullptr, lowCutOn ? &lowCutFilter : nullptr);
    loopSum = (highCutOn ? impulseSum(highCutFilter) : 1.0) * (lowCutOn ? impulseSum(lowCutFilter) : 1.0);
}

void Plugin::updateModDepth()
{
    // A fraction of the range, following the host's modulation; 0.001 to 1
    // logarithmically, 0 at the bottom.
    const float p = (modDepth.modulated() - modDepth.min) / (modDepth.max - modDepth.min);
    const double depth = static_cast<double>(p) > 0.001 ? std::pow(1000.0, static_cast<double>(p - 1.0f)) : 0.0;
    depthFactor = Pair::both(depth);
}

void Plugin::updateModRate()
{
    const double rate = static_cast<double>(std::exp2(modRate.modulated()));
    const double increment = rate / sampleRate;
    lfoIncrement = Pair::both(increment);
    sinePhasor.setAngle(increment * 6.2831854820251465);
}

void Plugin::updateGains()
{
    const double u = static_cast<double>(width.modulated()) * 0.01;
    // Mix as a fraction of its range, following the host's modulation.
    const double r = static_cast<double>((mix.modulated() - mix.min) / (mix.max - mix.min));
    const double g = static_cast<double>(kiv::dbToGain(output.modulated()));
    const double dry = (1.0 - r * r) * g;
    const double wetLevel = (1.0 - (r - 1.0) * (r - 1.0)) * g;
    const kiv::WidthGains w = kiv::stereoWidthGains(u);
    dryGain = Pair::both(dry);
    crossGain = Pair::both(w.cross * wetLevel);
    directGain = Pair::both(w.direct * wetLevel);
}

Pair Plugin::delaysFor(double base) const
{
    auto samples = [&](const kiv::Parameter& factor) {
        const double seconds = std::min(maxSeconds, static_cast<double>(std::exp2(factor.modulated())) * base);
        return std::round(seconds * sampleRate);
    };
    const double left = samples(delayFactorL);
    return {left, delayLink.on() ? left : samples(delayFactorR)};
}

void Plugin::updateFeedbackGains(double delayL, double delayR)
{
    FeedbackSettings s;
    s.mode = pingPong.index();
    s.linked = delayLink.on();
    s.amount = feedbackAmount;
    s.amountLog2 = feedbackLog2;
    if (lowCut.engaged() && highCut.engaged()) {
        const float fL = std::exp2(lowCut.modulated());
        const float fH = std::exp2(highCut.modulated());
        s.compensation = static_cast<double>((fL + fH) / fH);
    }
    s.loopPeak = loopPeak;
    feedbackGain = feedbackGains(s, delayL, delayR);
}

// Between blocks: the feedback gains as the next block will set them, and
// the tail they give, so a host hears of a new tail before that block.
void Plugin::refreshTail()
{
    const Pair delays = delaysFor(lastBase);
    updateFeedbackGains(delays.left, delays.right);
    updateTail(delays);
}

// The echo count takes two logarithms; it is worked out again only when
// the loop changed, not in every block.
void Plugin::updateTail(Pair delays)
{
    EchoLoop loop;
    loop.mode = pingPong.index();
    loop.gains = feedbackGain;
    loop.filterPeak = loopPeak;
    loop.filterSum = loopSum;
    loop.tape = character.index() != 0;
    loop.inputPeak = input.index() == 2 ? 2.0 * 0.7071 : 1.0;
    loop.outputGain = std::fabs(directGain.left) + std::fabs(crossGain.left);
    if (!echoKnown || !(loop == echoLoop)) {
        echoKnown = true;
        echoLoop = loop;
        echoCounts = echoPasses(loop);
    }
    if (echoCounts.left < 0.0 || echoCounts.right < 0.0) {
        tail.store(kiv::infiniteTail, std::memory_order_relaxed);
        return;
    }
    // A pass lasts at most the delay, or the longer one the glide may still
    // be on; a read lands up to two frames past it, and wow adds about a
    // millisecond (at most two).
    const double extra = 2.0 + (loop.tape ? std::ceil(0.002 * sampleRate) : 0.0);
    const double left = std::max(delays.left, smoothedDelay2.left) + extra;
    const double right = std::max(delays.right, smoothedDelay2.right) + extra;
    double frames;
    if (loop.mode == 0) {
        frames = std::max(echoCounts.left * left, echoCounts.right * right);
    } else {
        // Passes alternate between the lanes.
        const double passes = echoCounts.left;
        frames = std::ceil(passes * 0.5) * std::max(left, right) + std::floor(passes * 0.5) * std::min(left, right);
    }
    // Echoes that would go on for more than an hour are, for a host, ones
    // that never end.
    if (!(frames <= 3600.0 * sampleRate) || !(frames < static_cast<double>(kiv::longestFiniteTail))) {
        tail.store(kiv::infiniteTail, std::memory_order_relaxed);
        return;
    }
    tail.store(static_cast<std::uint32_t>(std::ceil(frames)), std::memory_order_relaxed);
}

Plugin::Block Plugin::beginBlock()
{
    Block b;
    b.pingPong = pingPong.index();
    b.tape = character.index() != 0;
    b.sine = modWave.index() == 1;
    b.stereo = modStereo.on();
    if (b.sine)
        sinePhasor.renormalize(0.5);

    // An eighth note at the host's tempo. A tempo that is zero, negative or
    // not a number counts as absent, as does one so high that both delays
    // round to no frame at all.
    double base = 0.1;
    if (delayBase.index() == 1) {
        const kiv::Transport t = host->getTransport();
        const double tempo = static_cast<double>(t.tempo);
        if (t.tempoValid && std::isfinite(tempo) && tempo > 0.0)
            base = 30.0 / tempo;
    }
    Pair delays = delaysFor(base);
    if (delays.left == 0.0 && delays.right == 0.0 && base != 0.1) {
        base = 0.1;
        delays = delaysFor(base);
    }
    lastBase = base;

    targetDelay = delays;
    if (std::fabs(targetDelay.left - smoothedDelay2.left) <= 0.5 &&
        std::fabs(targetDelay.right - smoothedDelay2.right) <= 0.5) {
        smoothedDelay1 = targetDelay;
        smoothedDelay2 = targetDelay;
    }
    updateFeedbackGains(delays.left, delays.right);
    updateTail(delays);
    return b;
}

} // namespace Delay
