#pragma once
// A lane-by-lane scalar model of the tank's tick, written from its formulae
// (offset and sign tables, interpolation, gains, damping, butterfly), to hold
// the four-lane code to the same results bit for bit. It takes the
// configured values (lengths, gains, damping, diffuser lengths, LFOs) from a
// prepared tank and keeps its own buffers.

#include <cstdint>
#include <vector>

#include "effects/reverb/Tank.h"

namespace ReverbTest {

class ReferenceTank {
public:
    explicit ReferenceTank(const Reverb::Tank& tank)
        : lfo1(tank.lfo1), lfo2(tank.lfo2), depth(tank.modDepth[0]), diffuserCount(tank.diffuserCount)
    {
        for (int t = 0; t < 16; ++t) {
            lengths[t] = tank.lengths[t];
            gains[t] = tank.gains[t];
        }
        for (int k = 0; k < 8; ++k) {
            line[k].assign(tank.lines[k].buffer.size() / 4, Lanes4{});
            coefficient[k] = tank.damping[0];
            shelf[k] = tank.shelf[0];
        }
        for (int j = 0; j < 4; ++j)
            diffuser[j].assign(tank.diffusers[j].buffer.size(), {0.0f, 0.0f});
    }

    void renormalize()
    {
        lfo1.renormalize();
        lfo2.renormalize();
    }

    void tick(float inL, float inR, float& outL, float& outR)
    {
        float x[2] = {inL, inR};
        for (std::uint32_t j = 0; j < diffuserCount; ++j) {
            for (int ch = 0; ch < 2; ++ch) {
                const float dly = diffuser[j][diffuserIndex[j]][ch];
                const float v = x[ch] - 0.5f * dly;
                diffuser[j][diffuserIndex[j]][ch] = v;
                x[ch] = dly + 0.5f * v;
            }
            if (++diffuserIndex[j] == diffuser[j].size())
                diffuserIndex[j] = 0;
        }
        const float S1 = depth * lfo1.s, C1 = depth * lfo1.c, S2 = depth * lfo2.s, C2 = depth * lfo2.c;
        lfo1.advance();
        lfo2.advance();
        // Offsets of tap A and tap B per stage.
        const float offset[8][2] = {{S1, -S1}, {-C2, C2}, {S1, C1},  {C1, S1},
                                    {C2, -C2}, {-S2, S2}, {-C2, -S2}, {C1, S1}};
        const std::size_t frames = line[0].size();
        float z[8][4];
        for (int k = 0; k < 8; ++k) {
            for (int tap = 0; tap < 2; ++tap) {
                const float d = lengths[2 * k + tap] + offset[k][tap];
                const auto i = static_cast<std::int32_t>(d);
                const float f = d - static_cast<float>(i);
                const float eta = (0.9f - f) / (1.1f + f);
                // newest is `write`; a is i + 1 ticks old, b is i + 2 ticks old
                const std::size_t aFrame = (write + frames * 4 - static_cast<std::size_t>(i) % frames) % frames;
                const std::size_t bFrame = (aFrame + frames - 1) % frames;
                for (int l = 2 * tap; l < 2 * tap + 2; ++l) {
                    const float y = eta * (line[k][aFrame][l] - interpolator[k][l]) + line[k][bFrame][l];
                    interpolator[k][l] = y;
                    const float v = y * gains[2 * k + tap];
                    state[k][l] = state[k][l] + coefficient[k] * (v - state[k][l]);
                    z[k][l] = state[k][l] + shelf[k] * (v - state[k][l]);
                }
            }
        }
        outL = z[0][0];
        outR = z[0][3];
        for (int k = 1; k < 8; ++k) {
            outL = outL + z[k][0];
            outR = outR + z[k][3];
        }
        // Line k + 1 takes stage k: Z +/- (Z2, Z3, -Z0, -Z1) +/- (uL, uR, uL, uR).
        const float crossSign[8] = {1, -1, 1, -1, 1, -1, 1, -1};
        const float inputSign[8] = {1, 1, -1, -1, 1, 1, -1, -1};
        write = (write + 1) % frames;
        for (int k = 0; k < 8; ++k) {
            const float cross[4] = {z[k][2], z[k][3], -z[k][0], -z[k][1]};
            const float u[4] = {x[0], x[1], x[0], x[1]};
            Lanes4& target = line[(k + 1) % 8][write];
            for (int l = 0; l < 4; ++l) {
                const float withCross = crossSign[k] > 0 ? z[k][l] + cross[l] : z[k][l] - cross[l];
                target[l] = inputSign[k] > 0 ? withCross + u[l] : withCross - u[l];
            }
        }
    }

private:
    struct Lanes4 {
        float lane[4] = {};
        float& operator[](int l) { return lane[l]; }
    };
    struct Stereo2 {
        float ch[2];
        float& operator[](int c) { return ch[c]; }
    };

    Reverb::Tank::Phasor lfo1, lfo2;
    float depth;
    std::uint32_t diffuserCount;
    float lengths[16];
    float gains[16];
    float coefficient[8];
    float shelf[8];
    float interpolator[8][4] = {};
    float state[8][4] = {};
    std::vector<Lanes4> line[8];
    std::size_t write = 0;
    std::vector<Stereo2> diffuser[4];
    std::size_t diffuserIndex[4] = {};
};

} // namespace ReverbTest
