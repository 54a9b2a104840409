// The running program's folder, from the link the kernel keeps for every process.

#include "platform/ProgramPath.h"

#include "platform/FileInternals.h"
#include "platform/FileSystem.h"

namespace kw {

std::string ExecutableFolder() {
    const std::optional<TFileInfo> info = GetFileInfo("/proc/self/exe");
    if (!info || info->LinkTarget.empty() || info->LinkTarget[0] != '/') {
        throw Exception("Cannot tell the folder of the running program");
    }
    std::string folder = detail::ParentFolder(info->LinkTarget);
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace kw
