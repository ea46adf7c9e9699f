/*
 * Works out the ramp targets of the output matrix from pan, gain, width, polarity and swap; the
 * Plugin passes them to GainMatrix::setTargets.
 */
#include "effects/stereokit/MatrixLaw.h"

#include "kiv/dsp/FastMath.h"
#include "kiv/dsp/StereoWidth.h"

namespace Stereokit {

namespace {
constexpr double K = 1.4144271570014144;
constexpr double C1 = -0.17200000000000015;
constexpr double C2 = -0.8279999999999998;

// At p = 0.5: ((C2 × 0.5 + C1) × 0.5 + 1) × K ≈ 0.707 × K ≈ 1; at p = 1, C1 + C2 = -1 gives 0.
double panLaw(double p) { return ((C2 * p + C1) * p + 1.0) * K; }
} // namespace

PanGains panGains(float panFraction)
{
    const double p = panFraction;
    return {panLaw(p), panLaw(1.0 - p)};
}

MatrixTargets matrixTargets(const MatrixSettings& settings)
{
    const PanGains pan = panGains(settings.panFraction);
    const double g = kiv::dbToGain(settings.gainDb);
    const double gL = pan.left * g;
    const double gR = pan.right * g;
    const kiv::WidthGains width = kiv::stereoWidthGains(static_cast<double>(settings.widthPercent) * 0.01);
    const double sL = settings.invertLeft ? -1.0 : 1.0;
    const double sR = settings.invertRight ? -1.0 : 1.0;
    const Pair direct{sL * width.direct * gL, sR * width.direct * gR};
    // Each cross term takes the polarity of the input it reads, so an inverted channel stays
    // inverted wherever it is sent.
    const Pair cross{sR * width.cross * gL, sL * width.cross * gR};
    // Swapping exchanges which input each output treats as its own.
    if (settings.swap)
        return {cross, direct};
    return {direct, cross};
}

} // namespace Stereokit
