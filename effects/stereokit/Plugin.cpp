/*
 * Connects the stereo utility's parameters to its two stages. Noted changes are applied once a
 * block: delay settings go through delaysFor into the DelayLine and the host's latency, and the
 * rest go through matrixTargets into the GainMatrix targets, which process then ramps to.
 * setSampleRate must rebuild the line before updateDelays, because the line's size bounds the
 * delays.
 */
#include "effects/stereokit/Plugin.h"

#include "effects/stereokit/Delays.h"
#include "effects/stereokit/MatrixLaw.h"
#include "kiv/EffectTraits.h"

namespace Stereokit {

static_assert(kiv::Effect<Plugin>);
static_assert(kiv::OffersTail<Plugin>);

Plugin::Plugin(kiv::IHost& host) : kiv::PluginBase(host)
{
    // Built for the default rate so a block before setSampleRate is safe.
    delayLine.build(sampleRate);
    params = {&delayL, &delayR, &link, &invertL, &invertR, &flip, &width, &pan, &gain};
}

void Plugin::setSampleRate(std::int32_t rate)
{
    if (rate < 1)
        return; // meaningless; keep the current rate
    // Rates above maxSampleRate are treated as maxSampleRate, so the line never grows beyond what
    // that rate needs.
    sampleRate = static_cast<std::uint32_t>(rate < maxSampleRate ? rate : maxSampleRate);
    delayLine.build(sampleRate);
    updateDelays();
}

void Plugin::reset() { delayLine.clear(); }

void Plugin::updateDerived()
{
    // Ids come in ascending order, each once however often it was noted; DelayL and DelayR both
    // moving run updateDelays twice with the same result.
    changed.take().forEach([this](std::uint32_t id) { applyChange(id); });
}

void Plugin::applyChange(std::uint32_t id)
{
    switch (id) {
    case DelayL:
    case DelayR:
    case DelayLink:
        updateDelays();
        break;
    case InvertL:
    case InvertR:
    case Flip:
    case Width:
    case Pan:
    case Gain:
        updateMatrix();
        break;
    default:
        break;
    }
}

std::uint32_t Plugin::tailFrames() const
{
    const Delays d = delaysFor(delayL.modulated(), delayR.modulated(), link.on(), sampleRate);
    // Both delays already include the latency; for example, -5 and 0 ms at 48000 Hz give 240
    // frames.
    return static_cast<std::uint32_t>(d.left > d.right ? d.left : d.right);
}

void Plugin::updateDelays()
{
    const Delays d = delaysFor(delayL.modulated(), delayR.modulated(), link.on(), sampleRate);
    const std::int32_t previous = latency;
    latency = d.latency;
    // The host hears only of changes; a delay move that keeps the latency reports nothing.
    if (latency != previous)
        host->setLatency(static_cast<std::uint32_t>(latency));
    delayLine.setDelays(d.left, d.right);
}

void Plugin::updateMatrix()
{
    MatrixSettings s;
    s.panFraction = pan.fraction();
    s.gainDb = gain.modulated();
    s.widthPercent = width.modulated();
    s.invertLeft = invertL.on();
    s.invertRight = invertR.on();
    s.swap = flip.on();
    const MatrixTargets t = matrixTargets(s);
    gains.setTargets(t.same, t.opposite);
}

} // namespace Stereokit
