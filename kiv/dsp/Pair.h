#pragma once
// One stereo frame, or one per-channel coefficient, as two lanes: lane 0 left,
// lane 1 right. Every operator acts lane by lane, so each lane rounds exactly
// as the scalar expression would; GCC keeps a Pair<double> in one SSE2
// register where it can.

#include <cmath>

namespace kiv {

template <class T>
struct alignas(2 * sizeof(T)) Pair {
    T left{};
    T right{};

    static constexpr Pair both(T v) { return {v, v}; }
    constexpr T& operator[](int lane) { return lane == 0 ? left : right; }
    constexpr const T& operator[](int lane) const { return lane == 0 ? left : right; }

    constexpr Pair& operator+=(Pair o) { left += o.left; right += o.right; return *this; }
    constexpr Pair& operator-=(Pair o) { left -= o.left; right -= o.right; return *this; }
    constexpr Pair& operator*=(Pair o) { left *= o.left; right *= o.right; return *this; }
    friend constexpr bool operator==(Pair a, Pair b) = default;
};

template <class T> constexpr Pair<T> operator+(Pair<T> a, Pair<T> b) { return {a.left + b.left, a.right + b.right}; }
template <class T> constexpr Pair<T> operator-(Pair<T> a, Pair<T> b) { return {a.left - b.left, a.right - b.right}; }
template <class T> constexpr Pair<T> operator*(Pair<T> a, Pair<T> b) { return {a.left * b.left, a.right * b.right}; }
template <class T> constexpr Pair<T> operator/(Pair<T> a, Pair<T> b) { return {a.left / b.left, a.right / b.right}; }
template <class T> constexpr Pair<T> operator-(Pair<T> a) { return {-a.left, -a.right}; }
// Scalar on the left: k·x in each lane (the scalar is the left operand of
// each product, as in k * x.left).
template <class T> constexpr Pair<T> operator*(T k, Pair<T> a) { return {k * a.left, k * a.right}; }
template <class T> constexpr Pair<T> operator*(Pair<T> a, T k) { return {a.left * k, a.right * k}; }

// Both lanes finite: the cheap check that feedback states use to recover
// from a non-finite input.
template <class T>
inline bool isFinite(Pair<T> a)
{
    return std::isfinite(a.left) && std::isfinite(a.right);
}

} // namespace kiv
