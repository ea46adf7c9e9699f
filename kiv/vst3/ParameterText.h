#pragma once
// Conversions between a VST3 host's normalised values and texts and a
// parameter's stored value. Hosts exchange normalised values in 0..1, mapped
// linearly onto the stored range in single precision:
//
//   stored = (max - min) * normalised + min,   normalised = (stored - min) / (max - min)
//
// with normalised 1 giving max itself, so the ends map exactly both ways.
//
// The shown ("plain") value and the text come from the parameter's own kind.
// These run on the host's main thread, except storedFromNormalized, which the
// audio thread also uses and which neither allocates nor throws.

#include <cstddef>
#include <optional>

#include <pluginterfaces/vst/vsttypes.h>

#include "kiv/Parameter.h"

namespace kiv::vst3 {

// The stored value for a host's normalised value, clamped to [min, max].
// Nothing when the normalised value is not finite: the parameter keeps its value.
std::optional<float> storedFromNormalized(const Parameter& p, double normalized) noexcept;

// (stored - min) / (max - min) in single precision.
double normalizedFromStored(const Parameter& p, float stored) noexcept;

// The shown value for a normalised value clamped to 0..1.
double plainFromNormalized(const Parameter& p, double normalized);

// The normalised value of a shown value, not clamped.
double normalizedFromPlain(const Parameter& p, double plain);

// The text of a normalised value (clamped to 0..1), at most 63 characters,
// always zero-terminated.
void formatNormalized(const Parameter& p, double normalized, Steinberg::Vst::String128 text);

// The normalised value of a text of at most 63 characters (a longer one is
// cut), not clamped: the stored value it selects (kiv::storedFromText: a shown
// list entry or range end such as "<off>", else the number at its start).
// False when it selects none.
bool parseNormalized(const Parameter& p, const Steinberg::Vst::TChar* text, double& normalized);

// Converts zero-terminated UTF-8 (names, units) into a host string of
// `capacity` UTF-16 units: at most capacity - 1 units, the rest of the field
// zero; a character that would not fit whole is left out. A byte that starts
// no valid sequence is taken as ISO 8859-1, so ASCII widens unchanged.
void widen(const char* text, Steinberg::Vst::TChar* out, std::size_t capacity) noexcept;

// Converts zero-terminated UTF-16 text to zero-terminated UTF-8 in `out`
// (unpaired surrogates become U+FFFD). Stops before a character that would not
// fit; returns the bytes written without the terminator.
std::size_t toUtf8(const Steinberg::Vst::TChar* text, char* out, std::size_t capacity) noexcept;

} // namespace kiv::vst3
