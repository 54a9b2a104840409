// The version strings and their halves.
#include "ui/FileVersion.h"

namespace kw {

// Answers a string index from fixed texts or the stored version, with 2 and 7 sharing the stored
// one, and cuts a version text at its last dot, so that joining the two halves with a dot gives
// back a text that holds one.
std::string TFileVersion::GetVersionString(int index) const {
    switch (index) {
        case 0:
            return "Seekwright";
        case 1:
            return "Seekwright - find and replace in many files";
        case 2:
        case 7:
            return fileVersion_;
        case 3:
            return "kw";
        case 5:
            return "kw";
        case 6:
            return "Seekwright";
        default:
            return {};  // 4 and 8 are empty, as is everything outside 0..8
    }
}

std::string VersionPart(const std::string& text) {
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

std::string BuildPart(const std::string& text) {
    const size_t dot = text.rfind('.');
    return dot == std::string::npos ? std::string() : text.substr(dot + 1);
}

}  // namespace kw
