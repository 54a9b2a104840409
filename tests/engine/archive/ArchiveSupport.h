// Shared helpers of the archive layer tests: the fixture folder, an independent
// CRC-32, and listing or extracting through the reader interface.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/archive/ArchiveReader.h"

namespace kw::arctest {

namespace fs = std::filesystem;

inline const fs::path kArchiveFixtures =
    fs::path(KW_SOURCE_DIR) / ".." / "shared" / "fixtures" / "archives";

#define REQUIRE_ARCHIVE_FIXTURES()                                               \
    do {                                                                         \
        if (!fs::is_directory(kw::arctest::kArchiveFixtures)) {                  \
            GTEST_SKIP() << "archive fixtures not found in "                     \
                         << kw::arctest::kArchiveFixtures.string()               \
                         << " (../shared/fixtures/archives beside the project)"; \
        }                                                                        \
    } while (false)

// The standard CRC-32 bit by bit, independent of every table in the program.
inline uint32_t StandardCrc(const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : data) {
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// Everything one listing pass reports.
struct TListing {
    std::vector<TArcMember> Members;
    std::vector<std::string> Asked;   // members a password was asked for
    std::vector<std::string> Errors;  // "member: message"
    std::vector<std::pair<int, std::string>> MissingVolumes;
    std::vector<TArcRefusal> Refusals;
};

// Events that record into `out` and answer password requests from `answers` in order
// (an empty answer once they run out).
inline TArcEvents RecordingEvents(TListing& out, std::vector<std::string> answers = {}) {
    TArcEvents events;
    auto queue = std::make_shared<std::vector<std::string>>(std::move(answers));
    events.OnGetPassword = [&out, queue](const std::string& member) -> std::optional<std::string> {
        out.Asked.push_back(member);
        if (queue->empty()) return std::string();
        std::string next = queue->front();
        queue->erase(queue->begin());
        return next;
    };
    events.OnMissingVolume = [&out](int id, const std::string& name) {
        out.MissingVolumes.emplace_back(id, fs::path(name).filename().string());
    };
    events.OnError = [&out](const std::string& member, const EArchiveError& e) {
        out.Errors.push_back(member + ": " + e.Message());
        if (auto refused = dynamic_cast<const EArcRefused*>(&e))
            out.Refusals.push_back(refused->Refusal);
    };
    return events;
}

inline void ListInto(TArcReader& reader, const std::string& mask, TListing& out) {
    reader.List(TMemberMask(mask), [&](const TArcMember& m) { out.Members.push_back(m); });
}

inline std::string ExtractText(TArcReader& reader, const std::string& name) {
    std::string bytes;
    reader.Extract(name, [&](const char* data, size_t n) { bytes.append(data, n); });
    return bytes;
}

inline std::vector<std::string> Names(const std::vector<TArcMember>& members) {
    std::vector<std::string> names;
    for (const TArcMember& m : members) names.push_back(m.Name);
    return names;
}

}  // namespace kw::arctest
