// Extraction driver of bench/ace_peers.sh: extracts every member of the ACE archives
// named on the command line with our reader. Member N of archive A goes to the file
// OUT/A.N (member names never become paths); OUT/manifest lists A, N and the name.
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/archive/ace/AceReader.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: ace_extract OUTDIR ARCHIVE...\n");
        return 2;
    }
    const std::string out = argv[1];
    std::ofstream manifest(out + "/manifest");
    int failures = 0;
    for (int a = 2; a < argc; ++a) {
        try {
            kw::TAceArchive archive;
            archive.Open(argv[a]);
            if (archive.ListError()) throw *archive.ListError();
            for (size_t i = 0; i < archive.Members().size(); ++i) {
                const kw::TAceMember& m = archive.Members()[i];
                if (m.IsDirectory()) continue;
                const std::string file =
                    out + "/" + std::to_string(a - 2) + "." + std::to_string(i);
                std::ofstream to(file, std::ios::binary);
                archive.Extract(i, [&](const char* bytes, size_t n) {
                    to.write(bytes, static_cast<std::streamsize>(n));
                });
                manifest << a - 2 << '\t' << i << '\t' << m.Name << '\n';
            }
        } catch (const kw::EArchiveError& e) {
            std::fprintf(stderr, "%s: %s\n", argv[a], e.what());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
