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

// A file operation the system refused. The message names the file and the reason;
// Reason alone is the system's wording ("Permission denied"), Error its error number.
class EFileError : public Exception {
  public:
    EFileError(const std::string& message, std::string path, std::string reason, int error)
        : Exception(message), Path(std::move(path)), Reason(std::move(reason)), Error(error) {}
    std::string Path;
    std::string Reason;
    int Error = 0;
};

}  // namespace kw
