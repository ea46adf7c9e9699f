#pragma once
// One stereo signal as two channel vectors, as effect tests build and measure
// it. StereoOf<float> holds a signal whose every sample is a float.

#include <cstddef>
#include <utility>
#include <vector>

namespace kivtest {

template <class Value>
struct StereoOf {
    std::vector<Value> left;
    std::vector<Value> right;

    StereoOf() = default;
    explicit StereoOf(std::size_t frames, Value value = Value(0)) : left(frames, value), right(frames, value) {}
    StereoOf(std::vector<Value> l, std::vector<Value> r) : left(std::move(l)), right(std::move(r)) {}

    std::size_t size() const { return left.size(); }
    std::size_t frames() const { return left.size(); }

    // Frames [from, to).
    StereoOf slice(std::size_t from, std::size_t to) const
    {
        const auto f = static_cast<std::ptrdiff_t>(from), t = static_cast<std::ptrdiff_t>(to);
        return {{left.begin() + f, left.begin() + t}, {right.begin() + f, right.begin() + t}};
    }
    void append(const StereoOf& more)
    {
        left.insert(left.end(), more.left.begin(), more.left.end());
        right.insert(right.end(), more.right.begin(), more.right.end());
    }
};

using Stereo = StereoOf<double>;

} // namespace kivtest
