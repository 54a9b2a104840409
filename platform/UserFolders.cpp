// The user's places from the environment and the account database.

#include "platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/FileSystem.h"

namespace kw {

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    // A std::string must not be built from a null pointer, so an unset variable becomes empty
    // text.
    return value != nullptr ? value : "";
}

std::string HomeFolder() {
    std::string home = EnvironmentValue("HOME");
    if (!home.empty()) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing account also returns 0, but leaves `found` null. pw_dir points into `buffer`, so
    // it is copied into `home` before the buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir != nullptr) {
        home = found->pw_dir;
    }
    return home;
}

bool FileIsWritable(const std::string& path) {
    return FileExists(path) && access(path.c_str(), W_OK) == 0;
}

bool CreatePrivateFolder(const std::string& folder) {
    if (folder.empty()) return false;
    // Parents first, each made with 0700 (less the umask) when it is missing.
    for (size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string parent = folder.substr(0, slash);
        if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // EEXIST is also what mkdir reports for a plain file of that name, so the last word is whether
    // a directory is there.
    return DirectoryExists(folder);
}

}  // namespace kw
