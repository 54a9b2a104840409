// libFuzzer target for our ACE reader: each input is written to a temporary file,
// opened, listed and every member extracted. Any outcome but a crash, a hang or a
// sanitizer report is acceptable; a member that extracts must match its CRC.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/archive/ace/AceReader.h"

namespace {

std::string InputPath() {
    static const std::string path = [] {
        std::string p = "/tmp/kw-ace-fuzz-" + std::to_string(getpid()) + ".ace";
        return p;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = InputPath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    kw::TAceArchive archive;
    // The fixtures' passwords in turn, then an empty answer: a wrong password is asked
    // again, and the empty one ends the asking.
    int asked = 0;
    archive.SetPasswordRequest([&asked](const kw::TAceMember&) {
        static const char* const passwords[] = {"1234", "test", "pass", ""};
        return std::string(passwords[asked < 3 ? asked++ : 3]);
    });
    try {
        archive.Open(path);
    } catch (const kw::EArchiveError&) {
        return 0;
    }
    const kw::TAceArchive::TByteSink discard = [](const char*, size_t) {};
    for (size_t i = 0; i < archive.Members().size(); ++i) {
        try {
            archive.Extract(i, discard);
        } catch (const kw::EArchiveError&) {
        }
    }
    return 0;
}
