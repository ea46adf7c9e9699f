/*
 * Formats the shown bit depth; 16 itself prints as a number, matching the quantiser's on = bits <=
 * 16.
 */
#include "effects/crusher/ResoParameter.h"

#include "kiv/Text.h"

namespace Crusher {

void ResoParameter::format(std::ostream& out, float shown) const
{
    if (shown > 16.0f)
        out << "<off>";
    else
        kiv::writeFloat(out, shown, static_cast<unsigned>(decimals));
}

} // namespace Crusher
