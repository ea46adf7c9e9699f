#pragma once
// Two-pole 43 Hz low-pass that turns uniform noise into tape wow, one state
// per lane:
//     y = b0 u + z1;  z1 = b1 u - a1 y + z2;  z2 = b2 u - a2 y.
// The poles are those of the analogue low-pass 1 / (s^2 + 1.8478 s + 1)
// around 43 Hz, mapped by z = e^(sT); the numerator is fitted so the digital
// magnitude matches the analogue one at DC (exactly 1), fs/6 and fs/3. The
// fit has a real solution at every rate from 1 Hz to 768 kHz.

#include "kiv/dsp/Pair.h"

namespace Delay {

struct WowCoefficients {
    double a1 = 0.0;
    double a2 = 0.0;
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;

    static WowCoefficients forRate(double rate);
};

struct WowFilter {
    using Pair = kiv::Pair<double>;

    void setRate(double rate) { c = WowCoefficients::forRate(rate); }

    Pair process(Pair u)
    {
        const Pair y = Pair::both(c.b0) * u + z1;
        z1 = Pair::both(c.b1) * u - Pair::both(c.a1) * y + z2;
        z2 = Pair::both(c.b2) * u - Pair::both(c.a2) * y;
        return y;
    }

    WowCoefficients c;
    Pair z1;
    Pair z2;
};

} // namespace Delay
