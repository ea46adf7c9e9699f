#pragma once
// Bit depth: a linear parameter whose text is "<off>" above 16 bits, exactly
// where the quantiser is bypassed.

#include "kiv/Parameter.h"

namespace Crusher {

class ResoParameter : public kiv::ParameterLinear {
public:
    using kiv::ParameterLinear::ParameterLinear;
    void format(std::ostream& out, float shown) const override;
};

} // namespace Crusher
