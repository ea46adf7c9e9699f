#include "effects/modfilter/Lfo.h"

#include <algorithm>
#include <cmath>

namespace ModFilter {

namespace {

// 2·pi as a float, used in double.
constexpr double twoPiF = 6.2831854820251465;

// Hosts never run faster than this; it keeps the fastest division far below
// one cycle per frame whatever tempo a host reports.
constexpr double maxTempo = 1000.0;

// p reduced into [0, period) after the usual single subtraction left it at
// or above the period: only increments above one cycle per frame get here.
double wrapInto(double p, double period)
{
    p = std::fmod(p, period);
    return p >= 0.0 ? p : p + period;
}

} // namespace

double divisionCyclesPerBeat(long division)
{
    if (division < 1 || division > 27)
        return 0.0;
    const long e = (division - 1) % 9;
    double cpb = std::exp2(static_cast<double>(3 - e));
    if (division >= 10 && division <= 18)
        cpb = cpb * 1.5;
    else if (division >= 19)
        cpb = cpb * 0.6666666666666666;
    return cpb;
}

Lfo::Lfo()
{
    // No rotation until a rate is set.
    sine.row1[0] = sine.row1[1] = 0.0;
    sine.row2[0] = sine.row2[1] = 0.0;
}

void Lfo::setRotation(double cyclesPerFrame) { sine.setAngle(cyclesPerFrame * twoPiF); }

void Lfo::runFree(double cyclesPerFrame)
{
    synced = false;
    increment = {cyclesPerFrame, cyclesPerFrame};
    freeIncrement = cyclesPerFrame;
    cyclesPerBeat = cyclesPerFrame;
    setRotation(cyclesPerFrame);
}

void Lfo::followBeat(double cpb)
{
    synced = true;
    freeIncrement = cpb;
    cyclesPerBeat = cpb;
    applyTempo();
}

void Lfo::applyTempo()
{
    const double inc = tempo * cyclesPerBeat / (sampleRate * 60.0);
    increment = {inc, inc};
    setRotation(inc);
}

void Lfo::setSampleRate(double rate)
{
    sampleRate = rate;
    const double k = 1.0 / (rate * 0.0005 + 0.52);
    smoothing = {k, k};
    if (synced)
        applyTempo();
}

void Lfo::sync(const kiv::Transport& t)
{
    if (synced) {
        if (t.tempoValid && std::isfinite(t.tempo)) {
            tempo = std::clamp(static_cast<double>(t.tempo), 0.0, maxTempo);
            applyTempo();
        }
        if (t.playing && t.beatsValid) {
            // fmod keeps the sign: a negative position seeds a phase in (-1, 0].
            const double p = std::fmod(t.beatPosition * cyclesPerBeat + phaseOffset, 1.0);
            if (std::isfinite(p))
                seed(p);
        }
    } else if (reseed) {
        seed(std::fmod(static_cast<double>(t.samplePosition) * freeIncrement + phaseOffset, 1.0));
    }
    reseed = false;
}

void Lfo::seed(double p)
{
    triangle = {2.0 * p, 2.0 * p};
    square = {p, p};
    ramp = {p, p};
    const double theta = (p + 0.5) * twoPiF;
    sine.x = 0.5 * std::sin(theta);
    sine.y = 0.5 * std::cos(theta);
}

Pair Lfo::next()
{
    Vec v;
    fill(&v, 1);
    return toPair(v);
}

void Lfo::fill(Vec* values, std::uint32_t frames)
{
    switch (wave) {
    case Sine: fillSine(values, frames); break;
    case Square: fillSquare(values, frames); break;
    case RampUp:
    case RampDown: fillRamp(values, frames); break;
    default: fillTriangle(values, frames); break;
    }
    if (stereo)
        for (std::uint32_t i = 0; i < frames; ++i)
            values[i] = lanes(values[i], 1.0 - values[i]);
}

// Value p below 1, else 2 - p; then p advances by twice the increment and
// wraps at 2 (each lane on its own).
void Lfo::fillTriangle(Vec* values, std::uint32_t frames)
{
    Vec p = toVec(triangle);
    const Vec step = 2.0 * toVec(increment);
    for (std::uint32_t i = 0; i < frames; ++i) {
        values[i] = select(p < 1.0, p, 2.0 - p);
        p = p + step;
        const Mask over = p >= 2.0;
        if (anyLane(over)) {
            for (int j = 0; j < 2; ++j) {
                if (over[j]) {
                    p[j] -= 2.0;
                    if (p[j] >= 2.0)
                        p[j] = wrapInto(p[j], 2.0);
                }
            }
        }
    }
    triangle = toPair(p);
}

// 0.5 + x of the phasor before its step; both lanes the same.
void Lfo::fillSine(Vec* values, std::uint32_t frames)
{
    kiv::RotatingPhasor phasor = sine;
    for (std::uint32_t i = 0; i < frames; ++i) {
        values[i] = splat(0.5 + phasor.x);
        phasor.advance();
    }
    sine = phasor;
}

// Target 1 for p <= 0.5, else 0, smoothed; p advances and both lanes wrap
// when lane 0 reaches 1.
void Lfo::fillSquare(Vec* values, std::uint32_t frames)
{
    Vec p = toVec(square);
    Vec s = toVec(smoothed);
    const Vec inc = toVec(increment);
    const Vec k = toVec(smoothing);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const Vec target = select(p <= 0.5, splat(1.0), splat(0.0));
        p = p + inc;
        if (p[0] >= 1.0) {
            p = p - 1.0;
            if (p[0] >= 1.0)
                p = Vec{wrapInto(p[0], 1.0), wrapInto(p[1], 1.0)};
        }
        s = s + (target - s) * k;
        values[i] = s;
    }
    square = toPair(p);
    smoothed = toPair(s);
}

// p advances first and both lanes wrap when lane 0 reaches 1; the target,
// 1 - p (Ramp Up) or p (Ramp Dn), is smoothed.
void Lfo::fillRamp(Vec* values, std::uint32_t frames)
{
    Vec p = toVec(ramp);
    Vec s = toVec(smoothed);
    const Vec inc = toVec(increment);
    const Vec k = toVec(smoothing);
    const bool up = wave == RampUp;
    for (std::uint32_t i = 0; i < frames; ++i) {
        p = p + inc;
        if (p[0] >= 1.0) {
            p = p - 1.0;
            if (p[0] >= 1.0)
                p = Vec{wrapInto(p[0], 1.0), wrapInto(p[1], 1.0)};
        }
        const Vec target = up ? 1.0 - p : p;
        s = s + (target - s) * k;
        values[i] = s;
    }
    ramp = toPair(p);
    smoothed = toPair(s);
}

} // namespace ModFilter
