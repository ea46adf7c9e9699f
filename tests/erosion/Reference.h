/*
 * Mirrors the effect in plain double arithmetic, lane by lane, so tests can run the two side by
 * side. The constructor sizes an interleaved two-lane ring from the rate, then calls configure and
 * restartNoise; configure recomputes every coefficient from Settings, and restartNoise reseeds
 * both noise lanes from their fixed seeds. block renormalises the phasor once, then processes
 * frame by frame in the mode and source of the current settings, so callers must feed it the same
 * block boundaries as the effect.
 */
#pragma once
// A plain, lane-by-lane model of the erosion effect's arithmetic, written from
// its formulas without the effect's own types, to hold the effect to them bit
// for bit. Settings are the stored parameter values; `configure` derives what
// the effect derives from them, `restartNoise` is what a "Source" dispatch does.

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <xmmintrin.h>

namespace ErosionTest {

struct Settings {
    std::uint32_t rate = 44100;
    int mode = 0;   // 0 "Normal", 1 "Ring Mod"
    int source = 0; // 0 "Noise", 1 "Wide Noise", 2 "Sine"
    float frequency = 9.6438560f; // log2 Hz
    float q = 0.0f;               // %
    float depth = 50.0f;          // %
};

class Reference {
public:
    explicit Reference(const Settings& s) : settings(s)
    {
        // A tenth of the rate, at least 1, rounded up to a power of two: 44100 gives 4410 and 8192
        // frames.
        std::uint32_t n = s.rate / 10;
        if (n == 0)
            n = 1;
        std::uint32_t frames = 1;
        while (frames < n)
            frames *= 2;
        // Two doubles per frame, with lane l of frame i at index 2i + l.
        ring.assign(2 * frames, 0.0);
        mask = frames - 1;
        configure(s);
        restartNoise();
    }

    void configure(const Settings& s)
    {
        settings = s;
        // The log2 frequency is clamped, then exp2 turns it into Hz.
        const float f = std::exp2(std::fmin(std::fmax(s.frequency, 5.3219280f), 13.965784f));
        const float h0 = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(f)));
        // The SSE reciprocal square root estimate refined by one Newton step, giving about 80 /
        // sqrt(f).
        noiseGain = static_cast<double>(((h0 * -0.5f) * ((f * h0) * h0 - 3.0f)) * 80.0f);
        const double w = static_cast<double>(f / static_cast<float>(s.rate));
        // The float-rounded 2π, widened to double.
        const double theta = static_cast<double>(6.28318548f) * w;
        c = std::cos(theta);
        sn = std::sin(theta);
        g = static_cast<double>(static_cast<float>(w * 3.141592653589793));
        // Q 0 gives a damping of 2 and Q 100 gives 0.05.
        k = static_cast<double>(s.q / 100.0f) * -1.95 + 2.0;
        norm = std::sqrt(k * 0.5);
        const float d = s.depth / 100.0f;
        // Normal mode gives a delay in frames, e.g. 48000 × 0.006 × 0.5² = 72; Ring Mod uses the
        // fraction itself.
        depthAmount = s.mode == 0 ? static_cast<float>(s.rate) * ((0.006f * d) * d) : d;
    }

    void restartNoise()
    {
        state[0] = 0xa3c4dea366f5c3a1ull;
        // Noise and Sine seed both lanes alike; only Wide Noise gives the right lane its own seed.
        state[1] = settings.source == 1 ? 0x237a9e9bdc00f421ull : 0xa3c4dea366f5c3a1ull;
    }

    // One block; in and out may be the same arrays.
    void block(const double* inL, const double* inR, double* outL, double* outR, std::uint32_t frames)
    {
        const double s2 = x * x + y * y;
        // A bit-level first estimate of 1 / sqrt(s2), refined by one Newton step below.
        const double r0 = std::bit_cast<double>(0x5fe6ec85e7de30daull - (std::bit_cast<std::uint64_t>(s2) >> 1));
        const double r = ((-0.5 * s2) * r0 * r0 + 1.5) * r0;
        x *= r;
        y *= r;
        for (std::uint32_t i = 0; i < frames; ++i) {
            const double in[2] = {inL[i], inR[i]};
            double m[2];
            if (settings.source == 2) {
                // Both lanes take the current x before the rotation; from x = 0 and y = 1, the
                // first value is 0.
                m[0] = m[1] = x;
                const double nx = c * x + sn * y;
                y = c * y - sn * x;
                x = nx;
            } else {
                // Ring Mod doubles the noise level.
                const double gain = settings.mode == 0 ? noiseGain : 2.0 * noiseGain;
                for (int lane = 0; lane < 2; ++lane)
                    m[lane] = bandpass(lane, uniform(lane) * gain) * norm;
            }
            double out[2];
            if (settings.mode == 0) {
                // The index advances before the write, so a delay of 0 reads the frame just
                // written.
                writeIndex = (writeIndex + 1) & mask;
                for (int lane = 0; lane < 2; ++lane) {
                    integrator[lane] = 0.9999 * integrator[lane] + in[lane];
                    ring[2 * writeIndex + lane] = integrator[lane];
                }
                for (int lane = 0; lane < 2; ++lane) {
                    // h never falls below 0: the sine's m + 1 lies in [0, 2], and the noise is
                    // clamped at -2 before 2 is added; at the top of the sine the delay j equals
                    // the full depth.
                    const double h = settings.source == 2 ? m[lane] + 1.0 : std::fmax(m[lane], -2.0) + 2.0;
                    const double j = h * (static_cast<double>(depthAmount) * 0.5);
                    const std::int32_t kk = static_cast<std::int32_t>(j);
                    const double frac = j - kk;
                    const double a = ring[2 * ((writeIndex - kk) & mask) + lane];
                    // a lies kk frames back and b one frame older; u interpolates between them by
                    // the fractional part.
                    const double b = ring[2 * ((writeIndex - kk - 1) & mask) + lane];
                    const double u = (b - a) * frac + a;
                    const double den = (j - prevDelay[lane]) - 1.0;
                    // The read position moves by 1 - (j - prevDelay) each frame, so dividing the
                    // change in the integrated signal by that distance recovers the signal; when
                    // it stands still (e.g. prevDelay 0, j 1), the difference of the two
                    // integrator slots is used instead.
                    out[lane] = den == 0.0 ? a - b : (prevRead[lane] - u) / den;
                    prevRead[lane] = u;
                    prevDelay[lane] = j;
                }
            } else {
                for (int lane = 0; lane < 2; ++lane)
                    out[lane] = (m[lane] * in[lane] - in[lane]) * static_cast<double>(depthAmount) + in[lane];
            }
            outL[i] = out[0];
            outR[i] = out[1];
        }
    }

    Settings settings;
    std::vector<double> ring;
    std::uint32_t mask = 0;
    std::uint32_t writeIndex = 0;
    double x = 0.0, y = 1.0, c = 1.0, sn = 0.0;
    std::uint64_t state[2] = {};
    double ic1[2] = {}, ic2[2] = {};
    double prevDelay[2] = {}, integrator[2] = {}, prevRead[2] = {};
    double noiseGain = 1.0, g = 0.1, k = 2.0, norm = 1.0;
    float depthAmount = 0.0f;

private:
    double uniform(int lane)
    {
        // Each lane steps a multiplicative congruential generator.
        state[lane] *= 48267u;
        // The state's low 52 bits become the mantissa of a double in [2, 4); subtracting 3 gives a
        // value in [-1, 1).
        return std::bit_cast<double>(0x4000000000000000ull | (state[lane] & 0x000fffffffffffffull)) - 3.0;
    }

    double bandpass(int lane, double e)
    {
        // Filter gains from the coefficient g and the damping k; the bandpass output uses a1 and
        // a2.
        const double a1 = 1.0 / ((k + g) * g + 1.0);
        const double a2 = g * a1;
        const double bp = a2 * (e - ic2[lane]) + a1 * ic1[lane];
        const double lp = g * bp + ic2[lane];
        // Each state moves to twice its new output minus its old value, the trapezoidal integrator
        // step.
        ic1[lane] = 2.0 * bp - ic1[lane];
        ic2[lane] = 2.0 * lp - ic2[lane];
        return bp;
    }
};

} // namespace ErosionTest
