// The base of every error the program raises: a message in the user's language.
// Input errors derive from it and add the 1-based position of the fault.
#pragma once

#include <stdexcept>
#include <string>

namespace kw {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

}  // namespace kw
