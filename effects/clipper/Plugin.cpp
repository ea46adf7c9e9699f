#include "effects/clipper/Plugin.h"

#include <algorithm>
#include <cmath>

#include "kiv/EffectTraits.h"
#include "kiv/dsp/FastMath.h"

namespace Clipper {

static_assert(kiv::Effect<Plugin>);
static_assert(kiv::OffersTail<Plugin>);

Plugin::Plugin(kiv::IHost& host) : kiv::PluginBase(host)
{
    params = {&type, &gain, &knee, &asymmetry, &output};
}

void Plugin::setSampleRate(std::int32_t rate)
{
    const double c = DcBlocker::coefficientFor(rate);
    dcBlocker.coef = Pair::both(c);
    updateTail();
}

// An asymmetric shape moves the shaper's mean with the input's level, and
// the DC blocker answers a silent input with a step of up to full scale; a
// symmetric one leaves only the noise below the blocker's corner.
void Plugin::updateTail()
{
    const double c = dcBlocker.coef.left;
    const std::uint32_t frames =
        bias.left == 0.0 ? DcBlocker::noiseTailFrames(c, outputGain.left) : DcBlocker::tailFrames(c);
    tail.store(frames, std::memory_order_relaxed);
}

void Plugin::reset() { restState(); }

void Plugin::updateDerived()
{
    changed.take().forEach([this](std::uint32_t id) { applyChange(id); });
}

void Plugin::applyChange(std::uint32_t id)
{
    switch (id) {
    case Gain:
        inputGain = Pair::both(static_cast<double>(kiv::dbToGain(gain.modulated())));
        break;
    case Output:
        outputGain = Pair::both(static_cast<double>(kiv::dbToGain(output.modulated())));
        updateTail();
        break;
    case Type:
        selectShaper(type.index() != 0);
        break;
    case Knee:
    case Asymmetry: {
        // Both are read together: one call settles both.
        const bool kneeMoved = appliedKnee.moved(knee);
        const bool asymmetryMoved = appliedAsymmetry.moved(asymmetry);
        if (kneeMoved || asymmetryMoved || handedOver(id))
            updateShape();
        break;
    }
    default:
        break;
    }
}

void Plugin::selectShaper(bool foldSelected)
{
    const std::int32_t f = foldSelected ? 1 : 0;
    if (f == fold)
        return;
    fold = f;
    // Both histories restart from a silent input, not from the bias; the DC
    // blocker keeps its state and drifts to the new shaper's level.
    clipShaper.restart();
    foldShaper.restart();
}

// The bias a in [-1, 1] widens the knee on the side it pushes toward:
// c = knee fraction × 0.9 + 0.05 in [0.05, 0.95]; a >= 0 gives widths
// (c, min(0.95, c + a)) for inputs (>= 0, < 0), a < 0 gives (min(0.95, c - a), c).
void Plugin::updateShape()
{
    const float a = static_cast<float>(static_cast<double>(asymmetry.modulated()) * 0.01);
    const float c = knee.fraction() * 0.9f + 0.05f;
    if (a >= 0.0f)
        clipShaper.setKneeWidths(c, std::min(0.95f, c + a));
    else
        clipShaper.setKneeWidths(std::min(0.95f, c - a), c);
    bias = Pair::both(static_cast<double>(a));
    restState();
    updateTail();
}

void Plugin::restState()
{
    const double b = bias.left;
    if (fold != 0) {
        foldShaper.rest(b);
        dcBlocker.state = Pair::both(FoldShaper::value(b));
    } else {
        clipShaper.rest(b);
        dcBlocker.state = Pair::both(clipShaper.value(b));
    }
}

void Plugin::recoverFromNonFinite()
{
    const bool finite = fold != 0 ? kiv::isFinite(foldShaper.lastInput) && kiv::isFinite(foldShaper.lastCos)
                                  : kiv::isFinite(clipShaper.lastInput) && kiv::isFinite(clipShaper.lastIntegral);
    if (!finite || !kiv::isFinite(dcBlocker.state))
        restState();
}

} // namespace Clipper
