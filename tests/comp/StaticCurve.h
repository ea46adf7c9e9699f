#pragma once
// Steady-state input and output levels of the compressor's gain law, computed
// from the law itself in double precision with exact logarithms: the level is
// log2(amplitude + 0.01), knees 6 dB wide, output level Lv / r above the
// downward threshold, make-up gain 2^(-rf H) between the knees. The core's
// fast 2^x (up to 0.25 % off between whole exponents) and fast log2 stay
// within 0.03 dB of these.

namespace CompCurve {

struct Point {
    float inDb;
    float outDb;
    float meterDb; // gain-reduction reading after the steady level
};

struct Setting {
    const char* label;
    float threshDownDb;
    float threshUpDb;
    float ratio;
    Point points[8];
};

inline constexpr Setting downward{"Downward",
                                  -20.0f,
                                  -36.0f,
                                  4.0f,
                                  {{-40.0f, -25.0f, 0.0f},
                                   {-30.0f, -15.0f, 0.0f},
                                   {-23.0f, -8.0823f, -0.1098f},
                                   {-20.0f, -5.9158f, -1.2210f},
                                   {-17.0f, -4.6956f, -3.5941f},
                                   {-12.0f, -3.2543f, -8.3391f},
                                   {-6.0f, -1.6287f, -14.1716f},
                                   {0.0f, -0.0648f, -20.0864f}}};

inline constexpr Setting upward{"Upward",
                                0.0f,
                                -20.0f,
                                2.0f,
                                {{-50.0f, -41.1933f, 0.0f},
                                 {-40.0f, -33.0103f, 0.0f},
                                 {-30.0f, -26.1933f, 0.0f},
                                 {-23.0f, -22.0189f, 0.0f},
                                 {-20.0f, -19.8034f, 0.0f},
                                 {-17.0f, -17.0f, 0.0f},
                                 {-10.0f, -10.0f, 0.0f},
                                 {-3.0f, -3.0006f, -0.0012f}}};

// Tolerance for the fast approximations, in dB.
inline constexpr float toleranceDb = 0.03f;

} // namespace CompCurve
