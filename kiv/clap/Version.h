#pragma once
// The CLAP version this adapter speaks. The headers we compile against are an
// older 1.x release with the same ABI for everything used here.

#include <clap/version.h>

namespace kiv::clap {

inline constexpr clap_version_t version{1, 2, 3};

} // namespace kiv::clap
