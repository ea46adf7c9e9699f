#pragma once

namespace kiv {

// Base for objects whose address is handed to a host and must never change.
class noncopymovable {
public:
    noncopymovable() = default;
    noncopymovable(const noncopymovable&) = delete;
    noncopymovable(noncopymovable&&) = delete;
    noncopymovable& operator=(const noncopymovable&) = delete;
    noncopymovable& operator=(noncopymovable&&) = delete;

protected:
    ~noncopymovable() = default;
};

} // namespace kiv
