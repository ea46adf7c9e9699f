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
    Pair v;
    switch (wave) {
    case Sine: {
        const double s = 0.5 + sine.x;
        v = {s, s};
        sine.advance();
        break;
    }
    case Square: {
        Pair target;
        for (int j = 0; j < 2; ++j) {
            target[j] = square[j] <= 0.5 ? 1.0 : 0.0;
            square[j] = square[j] + increment[j];
        }
        if (square[0] >= 1.0) {
            square[0] -= 1.0;
            square[1] -= 1.0;
            if (square[0] >= 1.0)
                square = {wrapInto(square[0], 1.0), wrapInto(square[1], 1.0)};
        }
        for (int j = 0; j < 2; ++j)
            v[j] = smooth(j, target[j]);
        break;
    }
    case RampUp:
    case RampDown: {
        Pair p = {ramp[0] + increment[0], ramp[1] + increment[1]};
        if (p[0] >= 1.0) {
            p[0] -= 1.0;
            p[1] -= 1.0;
            if (p[0] >= 1.0)
                p = {wrapInto(p[0], 1.0), wrapInto(p[1], 1.0)};
        }
        ramp = p;
        for (int j = 0; j < 2; ++j)
            v[j] = smooth(j, wave == RampUp ? 1.0 - p[j] : p[j]);
        break;
    }
    default: // Triangle
        for (int j = 0; j < 2; ++j) {
            double p = triangle[j];
            v[j] = p < 1.0 ? p : 2.0 - p;
            p = p + 2.0 * increment[j];
            if (p >= 2.0) {
                p -= 2.0;
                if (p >= 2.0)
                    p = wrapInto(p, 2.0);
            }
            triangle[j] = p;
        }
        break;
    }
    if (stereo)
        v[1] = 1.0 - v[1];
    return v;
}

} // namespace ModFilter
