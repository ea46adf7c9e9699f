#pragma once
// How long a linear filter rings once its input falls silent, for tail
// estimates: until what full-scale noise left in it is below -90 dBFS.
//
// A filter of up to eight states per channel,
//     s(n + 1) = A s(n) + B x(n),   y(n) = C s(n) + D x(n),
// fed white noise of variance v for N frames ends with states of covariance
//     P = v Σ_{j<N} A^j B Bᵀ (Aᵀ)^j,
// and then plays C A^m s. What is left from frame m on has the energy
//     E(m) = Σ_{i≥m} C A^i P (Aᵀ)^i Cᵀ = tr(Q A^m P (Aᵀ)^m),
// Q = Σ_i (Aᵀ)^i Cᵀ C A^i, which only falls. A ring that falls smoothly (real
// poles) has frames of variance C A^m P (Aᵀ)^m Cᵀ; one that oscillates dips
// to nothing between its crests, so its crests are taken from what is left:
// about 2 (1 - r²) E(m) for a ring of radius r. The ring has ended once that
// variance, times the square of a crest factor of 3, is below the floor. Near
// its end a ring is one random draw of the noise (its envelope changes no
// faster than its samples decorrelate), which stays below three times its
// RMS but for about one time in a hundred or less. A ring whose RMS never reaches the floor adds
// nothing, however slowly it falls (a high-pass held at the top of the band
// rings for minutes a hundred decibels down).
//
// P and Q are summed by doubling (over 2k frames: P + A^k P (A^k)ᵀ), and m is
// found from the powers A^(2^j), so the work grows with the logarithm of the
// noise's length and of the ring (a few thousand multiplications). The noise
// lasts a second: a slow ring holds what a second fed it.
//
// Allocates nothing; any thread.

#include <cstdint>

namespace kiv {

struct LinearFilter {
    static constexpr int maxStates = 8;
    int size = 0;
    double a[maxStates][maxStates] = {};
    double b[maxStates] = {};
    double c[maxStates] = {};
    double d = 0.0;
};

// A first-order section (b0 + b1 z^-1) / (1 + a1 z^-1) and a biquad
// (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2), in the transposed
// direct form's states. The ring depends only on the transfer function, so
// any realisation of it serves.
LinearFilter firstOrderSection(double b0, double b1, double a1);
LinearFilter biquadSection(double b0, double b1, double b2, double a1, double a2);

// `first` feeding `second`.
LinearFilter inSeries(const LinearFilter& first, const LinearFilter& second);

// Frames from the input's end until the ring left by `noiseFrames` frames of
// full-scale white noise (uniform in [-1, 1)) is below -90 dBFS; 0 when it
// never reaches that. `slowestRadius` is the largest magnitude of A's
// eigenvalues, `oscillates` whether any of them is complex; infiniteTail
// (kiv/EffectTraits.h) when the radius is 1 or more, or when the ring lasts
// longer than kiv::longestFiniteTail.
std::uint32_t noiseRingFrames(const LinearFilter& filter, std::uint32_t noiseFrames, double slowestRadius,
                              bool oscillates);

} // namespace kiv
