/*
 * Gives the scalar model used as the expected output of the chorus tests. setSampleRate sizes an
 * interleaved stereo ring and computes a lowpass and a highpass; change turns one stored value
 * into delays in frames, LFO steps and gains; process runs each frame through the ring, the voice
 * taps of the current type, both filters and a dry/direct/cross mix. Call setSampleRate first,
 * then change for each id whose stored value was written, since rateSection and gainSection read
 * type. The float and double casts are part of the result, and altering any one changes the
 * rounding that must match the effect bitwise.
 */
#pragma once
// A plain scalar model of the chorus, one lane at a time, written from the
// arithmetic the effect promises: its output must match the effect's to the
// bit for every voice type, sample type and block split. It sizes its line by
// the fifth-of-a-second rule alone, so use it at rates of 100 Hz and above.

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <xmmintrin.h>

namespace ChorusTest {

class Reference {
public:
    // Stored values by id: Type, Offset, Depth (log2 ms), Rate (log2 Hz),
    // Width, Mix, Invert.
    float stored[7] = {0.0f, 0.0f, 2.0f, 0.0f, 100.0f, 50.0f, 0.0f};

    void setSampleRate(std::uint32_t r)
    {
        // Rounds r/5 up to a power of two by subtracting one, smearing the top bit down and adding
        // one back: at 48000, 9599 smears to 16383, giving 16384 frames; at 44100, 8819 also gives
        // 16384.
        std::uint32_t m = r / 5 - 1;
        for (int s = 1; s <= 16; s *= 2)
            m |= m >> s;
        const std::uint32_t frames = m + 1;
        // Frames are interleaved, left at 2*j and right at 2*j+1, so one index and one mask serve
        // both lanes.
        line.assign(2 * static_cast<std::size_t>(frames), 0.0);
        w = 0;
        mask = frames - 1;
        rate = r;

        const float piF = 3.14159265358979f;
        // Highpass at 120 Hz by the bilinear map, k = tan(pi*fc/fs), with the ratio formed in
        // float before widening.
        const float t = 120.0f * (1.0f / static_cast<float>(r));
        const double k = std::tan(static_cast<double>(t) * static_cast<double>(piF));
        hpA = (k - 1.0) / (k + 1.0);
        hpB0 = 1.0 / (k + 1.0);
        hpB1 = -hpB0;

        // Lowpass near 8000 Hz with pole l = exp(-w); lpB1 is set so b0 + b1 = 1 - l, which makes
        // the DC gain (b0 + b1)/(1 - l) exactly 1.
        const float u = (1.0f / static_cast<float>(r)) * 8000.0f;
        const double wv = static_cast<double>(u) * static_cast<double>(2.0f * piF);
        const double l = std::exp(-wv);
        const double o = 1.0 - l;
        const double pi2 = static_cast<double>(piF * piF);
        const double mm = std::sqrt((std::exp(-2.0 * wv) + 1.0) / (pi2 / (4.0 * wv * wv) + 1.0));
        lpB0 = (std::sqrt(2.0 * mm * mm - o * o) + o) * 0.5;
        lpB1 = o - lpB0;
        lpMinusPole = -l;

        // Offset, depth and rate are held in frames or per-frame units, so they are recomputed for
        // the new rate; rateSection also refreshes the gains.
        change(1);
        change(2);
        change(3);
    }

    void change(std::uint32_t id)
    {
        const auto r = static_cast<float>(rate);
        switch (id) {
        case 0:
            // Type 0 restarts both triangles at phase 0; the rate section runs again because the
            // Chorus+ lane steps and the gain normaliser's k depend on type.
            type = static_cast<int>(std::lroundf(stored[0]));
            if (type == 0)
                phase[0] = phase[1] = 0.0;
            rateSection();
            break;
        // Offset in frames: 7 ms at 48000 gives 336.
        case 1: offset = r * (stored[1] * 0.001f); break;
        // Depth is stored as log2 ms: the default 2 is 4 ms, 192 frames at 48000.
        case 2: depth = r * (std::exp2f(stored[2]) * 0.001f); break;
        case 3: rateSection(); break;
        case 4:
        case 5:
        case 6: gainSection(); break;
        default: break;
        }
    }

    // One block, frame by frame; left and right in place.
    void process(std::vector<double>& left, std::vector<double>& right, std::size_t from, std::size_t frames)
    {
        // Renormalising once per block rather than per frame makes the output depend on the block
        // split, so the model must be fed exactly the blocks the effect gets.
        renormalise(slow);
        renormalise(fast);
        for (std::size_t n = from; n < from + frames; ++n) {
            const double x[2] = {left[n], right[n]};
            // The write index moves before the store, so a read at delay 0 returns this frame's
            // own input.
            w = (w + 1) & mask;
            line[2 * w] = x[0];
            line[2 * w + 1] = x[1];
            double wet[2];
            voices(wet);
            double z[2];
            for (int c = 0; c < 2; ++c) {
                // Lowpass then highpass, each one pole in transposed direct form, with per-lane
                // state in lpS and hpS.
                const double y = lpB0 * wet[c] + lpS[c];
                lpS[c] = lpB1 * wet[c] - lpMinusPole * y;
                z[c] = hpB0 * y + hpS[c];
                hpS[c] = hpB1 * y - hpA * z[c];
            }
            // Each output adds its own dry input, its own filtered wet, and the other lane's
            // filtered wet at crossGain.
            left[n] = static_cast<double>(dryGain) * x[0] + static_cast<double>(directGain) * z[0] +
                static_cast<double>(crossGain) * z[1];
            right[n] = static_cast<double>(dryGain) * x[1] + static_cast<double>(directGain) * z[1] +
                static_cast<double>(crossGain) * z[0];
        }
    }

    float dryGain = 0.0f, directGain = 0.0f, crossGain = 0.0f;

private:
    struct Phasor {
        double x, y;
        double c = 1.0, s = 0.0;
        void set(double angle)
        {
            c = std::cos(angle);
            s = std::sin(angle);
        }
        void step()
        {
            const double nx = x * c + y * s;
            const double ny = y * c - x * s;
            x = nx;
            y = ny;
        }
    };

    static void renormalise(Phasor& p)
    {
        const double s = p.x * p.x + p.y * p.y;
        // h0 is a bit-level first guess; the next line is one Newton step toward 1/sqrt(s), and
        // the factor 0.5 pulls the point back toward the 0.5 radius slow and fast start on,
        // undoing drift from repeated rotation.
        const double h0 = std::bit_cast<double>(0x5fe6ec85e7de30daull - (std::bit_cast<std::uint64_t>(s) >> 1));
        const double h = h0 * ((-0.5 * s) * h0 * h0 + 1.5);
        p.x = p.x * h * 0.5;
        p.y = p.y * h * 0.5;
    }

    // Maps a phase in [0, 2) to a triangle rising from 0 to 1 and back: 0.5 and 1.5 both give 0.5.
    static double tri(double t) { return t >= 1.0 ? 2.0 - t : t; }

    double read(int lane, double d) const
    {
        // Interpolates between the frames i and i+1 behind the write index: d = 2.25 gives 0.75 of
        // the sample 2 back plus 0.25 of the one 3 back; unsigned subtraction under the mask wraps
        // round the ring.
        const auto i = static_cast<std::int32_t>(d);
        const std::uint32_t j = (w - static_cast<std::uint32_t>(i)) & mask;
        const std::uint32_t j1 = (w - static_cast<std::uint32_t>(i) - 1) & mask;
        return line[2 * j + lane] + (d - i) * (line[2 * j1 + lane] - line[2 * j + lane]);
    }

    void voices(double wet[2])
    {
        const double o = offset, d = depth;
        switch (type) {
        default: { // "Chorus"
            // Left follows the triangle and right its complement, so the two delays move in
            // opposite directions between o and o + d.
            const double l[2] = {tri(phase[0]), 1.0 - tri(phase[1])};
            for (int c = 0; c < 2; ++c)
                wet[c] = read(c, o + d * l[c]);
            stepTriangles();
            break;
        }
        case 1: {
            // m lies in [0, 2kp], and each lane sums a tap at m with its mirror at 2kp - m; 2kp =
            // 1.5154 gives the longest reach, o + 1.5154 d.
            const double kp = 0.7576923076923078;
            const double a = tri(phase[0]), b = tri(phase[1]);
            const double m[2] = {(a + 1.0 - b) * kp, (a + b) * kp};
            for (int c = 0; c < 2; ++c)
                wet[c] = read(c, o + d * m[c]) + read(c, o + d * (2.0 * kp - m[c]));
            stepTriangles();
            break;
        }
        case 2: {
            const double c120 = static_cast<double>(std::cos(static_cast<float>(2.0 * M_PI / 3.0)));
            const double s120 = static_cast<double>(std::sin(static_cast<float>(2.0 * M_PI / 3.0)));
            // The three taps sit 120 degrees apart on each phasor; the third projection is minus
            // the other two, since the three then sum to zero.
            const double ps120 = c120 * slow.x + s120 * slow.y, ps240 = -(c120 * slow.x + s120 * slow.y) - slow.x;
            const double pf120 = c120 * fast.x + s120 * fast.y, pf240 = -(c120 * fast.x + s120 * fast.y) - fast.x;
            // Ensemble uses a fifth of Offset and Depth; with x in [-0.5, 0.5] each x + 0.5 lies
            // in [0, 1], and the fast term is halved, so the reach is at most oe + 1.5 de.
            const auto oe = static_cast<double>(offset * 0.2f), de = static_cast<double>(depth * 0.2f);
            const double centre = oe + de * ((slow.x + 0.5) + (fast.x + 0.5) * 0.5);
            const double side[2] = {oe + de * ((ps240 + 0.5) + (pf240 + 0.5) * 0.5),
                                    oe + de * ((ps120 + 0.5) + (pf120 + 0.5) * 0.5)};
            for (int c = 0; c < 2; ++c)
                wet[c] = read(c, side[c]) + 0.707 * read(c, centre);
            slow.step();
            fast.step();
            break;
        }
        case 3: {
            const double q[2] = {unit.x, unit.y};
            // The unit phasor's x and y act as quadrature gains on fixed taps: left at twice
            // Offset, right at twice Offset plus Depth.
            wet[0] = read(0, 2.0 * o) * q[0];
            wet[1] = read(1, 2.0 * static_cast<double>(offset + depth)) * q[1];
            unit.step();
            break;
        }
        case 4: {
            const double q[2] = {unit.x, unit.y};
            const auto o2 = static_cast<double>(offset + offset);
            const double a[2] = {o2 + d * static_cast<double>(0.35f), o2 + d * static_cast<double>(0.8f)};
            const double b[2] = {o2 + d * static_cast<double>(1.35f), o2 + d * 2.0};
            for (int c = 0; c < 2; ++c)
                wet[c] = q[c] * read(c, a[c]) - q[c] * read(c, b[c]);
            unit.step();
            break;
        }
        case 5: {
            const double q[2] = {unit.x, unit.y};
            // With q near the unit circle, the delay sweeps from about o to o + depth.
            const auto half = static_cast<double>(depth * 0.5f);
            for (int c = 0; c < 2; ++c)
                wet[c] = read(c, o + half * (q[c] + 1.0));
            unit.step();
            break;
        }
        }
    }

    void stepTriangles()
    {
        for (int c = 0; c < 2; ++c) {
            // The phase gains 2f per frame and wraps at 2, so one triangle cycle lasts 1/f frames:
            // 1 Hz at 48000 takes 48000 frames.
            phase[c] += 2.0 * inc[c];
            if (phase[c] >= 2.0)
                phase[c] -= 2.0;
        }
    }

    void rateSection()
    {
        // f is in cycles per frame; set changes only the rotation step, not the phasors'
        // positions, so a rate change keeps the LFO phases.
        const auto f = static_cast<double>(std::exp2f(stored[3]) / static_cast<float>(rate));
        inc[0] = inc[1] = f;
        const auto twoPi = static_cast<double>(6.28318530717958f);
        slow.set((0.89 * f) * twoPi);
        fast.set((5.83 * f) * twoPi);
        unit.set(f * twoPi);
        // Chorus+ runs its lanes at different speeds, 0.415736 f and 1.3 f.
        if (type == 1) {
            inc[0] = 0.415736 * f;
            inc[1] = 1.3 * f;
        }
        gainSection();
    }

    void gainSection()
    {
        // b is the wet share from Mix 0 to 100; Invert flips the sign of the wet only.
        const float b = (stored[5] - 0.0f) / (100.0f - 0.0f);
        const float g = stored[6] >= 0.5f ? -b : b;
        const float dry = 1.0f - b;
        // Width 0 to 200 gives u from 0 to 2: u = 1 gives direct 1 and cross 0, u = 0 gives 0.7
        // and 0.7, and u = 2 gives 0.7 and -0.7.
        const double u = static_cast<double>(stored[4]) * 0.01;
        const double cross = -0.7 * u + 0.7;
        const double direct = u <= 1.0 ? 0.3 * u + 0.7 : -0.3 * u + 1.3;
        const auto di = static_cast<float>(direct * static_cast<double>(g));
        const auto cr = static_cast<float>(cross * static_cast<double>(g));
        // Types whose wet sums or subtracts two taps count wet power twice.
        const float k = (type == 1 || type == 2 || type == 4) ? 2.0f : 1.0f;
        const float o = (cr * cr + di * di) * k + dry * dry;
        // An SSE reciprocal square root estimate, refined by one Newton step, scales the three
        // gains to unit total power; for Chorus at Mix 50 and Width 100, o = 0.5, so dry and
        // direct each come out near 0.707.
        const float h0 = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(o)));
        const float h = (h0 * -0.5f) * (o * h0 * h0 - 3.0f);
        dryGain = dry * h;
        directGain = di * h;
        crossGain = h * cr;
    }

    std::uint32_t rate = 44100;
    std::vector<double> line;
    // w is the index of the last written frame, and mask is frames - 1.
    std::uint32_t w = 0, mask = 0;
    // Triangle phases stay in [0, 2); inc holds half the per-frame phase step.
    double phase[2] = {0.0, 0.0}, inc[2] = {0.0, 0.0};
    // slow and fast turn on radius 0.5, and unit on radius 1.
    Phasor slow{0.0, 0.5}, fast{0.0, 0.5}, unit{0.0, 1.0};
    double lpB0 = 0, lpB1 = 0, lpMinusPole = 0, lpS[2] = {0, 0};
    double hpA = 0, hpB0 = 0, hpB1 = 0, hpS[2] = {0, 0};
    int type = 0;
    float offset = 0.0f, depth = 0.0f;
};

} // namespace ChorusTest
