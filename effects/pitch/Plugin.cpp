#include "effects/pitch/Plugin.h"

#include <algorithm>
#include <cmath>

#include "kiv/EffectTraits.h"
#include "kiv/dsp/FastMath.h"

namespace Pitch {

static_assert(kiv::Effect<Plugin>);
static_assert(kiv::OffersTail<Plugin>);

namespace {
// The single-precision number nearest to 1/12: semitones to octaves.
constexpr float octavesPerSemitone = 1.0f / 12.0f;
// Ratios closer to 1 than this are the dead band.
constexpr double deadBand = 0.001;
} // namespace

Plugin::Plugin(kiv::IHost& host) : kiv::PluginBase(host)
{
    params = {&detune, &windowSize, &overlap, &windowMode};
}

void Plugin::setSampleRate(std::int32_t rate)
{
    if (rate < 1)
        return; // meaningless; keep the current rate
    const std::uint32_t n = 10u * static_cast<std::uint32_t>(rate);
    line.resize(kiv::nextPow2(n));
    sampleRate = static_cast<std::uint64_t>(rate);
    fadeLength = std::max(rate / 50, 1);
    fadePosition = fadeLength;
    fading = false;
    if (heads.rate == 0.0)
        heads = Heads{}; // the line is cleared: nothing left to fade from
    updateBaseWindow();
}

void Plugin::updateDerived()
{
    changed.take().forEach([this](std::uint32_t id) { applyChange(id); });
}

void Plugin::applyChange(std::uint32_t id)
{
    switch (id) {
    case Detune: {
        const float r = std::exp2(detune.modulated() * octavesPerSemitone) - 1.0f;
        heads.rate = static_cast<double>(r);
        if (std::fabs(heads.rate) < deadBand) {
            // The heads stop where they are; the output fades to the input.
            heads.rate = 0.0;
            fading = !heads.atRest();
            updateTail(heads);
            return;
        }
        fading = fadePosition < fadeLength;
        updateBaseWindow();
        return;
    }
    case WindowSize:
        updateBaseWindow();
        return;
    default:
        return; // Overlap and Window Mode are read at each window change
    }
}

// The window is a distance in frames; head 1 covers it in window / |rate|
// frames, which is Window Size milliseconds of output whatever the detune.
void Plugin::updateBaseWindow()
{
    const double seconds = static_cast<double>(std::exp2(windowSize.modulated())) * 0.001;
    baseWindow = static_cast<double>(sampleRate) * seconds * std::fabs(heads.rate);
    updateTail(heads);
}

double Plugin::randomFactor()
{
    const auto x = static_cast<float>(randomState.next());
    return static_cast<double>(kiv::fastExp2(x));
}

double Plugin::nextWindow()
{
    if (windowMode.index() == 1)
        return baseWindow * randomFactor();
    return baseWindow;
}

void Plugin::finishFrame(bool up, bool down, bool fadeEnded)
{
    if (up)
        heads.jumpUp(overlapFraction(), nextWindow());
    else if (down)
        heads.jumpDown(overlapFraction(), nextWindow());
    if (fadeEnded) {
        fading = false;
        if (fadePosition == 0) { // at the dry input
            heads = Heads{};
            fadePosition = fadeLength;
        }
    }
    updateTail(heads);
}

// Every distance a head reads stays below delay + crossfadeOffset (+ 1 for
// the older frame of the interpolation), and every window from now on is at
// most the current one, the previous one or twice baseWindow (a random
// factor). So M = max(delay, window, crossfadeOffset, 2 baseWindow) bounds
// both terms, and the farthest frame read is under 2 M + 2 frames back. The
// line wraps beyond its length, so that bounds the tail as well. Heads at
// rest in the dead band pass the input: no tail.
void Plugin::updateTail(const Heads& h)
{
    std::uint32_t frames = 0;
    if (!(h.rate == 0.0 && h.atRest())) {
        const double m = std::max({h.delay, h.window, h.crossfadeOffset, 2.0 * baseWindow});
        const double reach = 2.0 * m + 3.0;
        frames = reach < static_cast<double>(line.size()) ? static_cast<std::uint32_t>(reach) : line.size();
    }
    tail.store(frames, std::memory_order_relaxed);
}

} // namespace Pitch
