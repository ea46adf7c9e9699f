#pragma once

namespace kiv {

// The host sample rates the adapters accept: 1 Hz to 768 kHz. Anything else
// (NaN, infinities, 0, negative) is refused before it reaches an effect.
constexpr bool acceptableSampleRate(double rate) { return rate >= 1.0 && rate <= 768000.0; }

} // namespace kiv
