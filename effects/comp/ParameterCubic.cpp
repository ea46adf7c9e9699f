/*
 * Writes a shown value with the parameter's configured number of decimals.
 */
#include "effects/comp/ParameterCubic.h"

#include "kiv/Text.h"

void ParameterCubic::format(std::ostream& out, float shown) const
{
    kiv::writeFloat(out, shown, static_cast<unsigned>(decimals));
}
