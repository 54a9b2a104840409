// The search worker's member extraction: a temporary file per member, the last archive
// kept open, and the job's passwords handed to the reader as each archive kind takes them.

#include "engine/archive/MemberExtract.h"

#include "platform/KwException.h"
#include "platform/TempFiles.h"

namespace kw {

namespace {

// Longer extensions are names nobody opens by extension; they only risk a name that
// the file system refuses.
constexpr size_t kMaxExtension = 32;

bool IsZipFamily(int arcType) {
    return arcType == atZip || arcType == atZipExe;
}

}  // namespace

std::string MakeMemberTempFile(const std::string& memberName) {
    const std::optional<std::string> extension = MemberExtension(memberName);
    if (extension && extension->size() <= kMaxExtension) {
        try {
            return MakeTempFileName(*extension);
        } catch (const EFileError&) {
            // The extension is only a courtesy to viewers: go on without it.
        }
    }
    return MakeTempFileName();
}

std::string TMemberUnpacker::Extract(const TArcRec& archive, int arcIndex,
                                     const std::string& member,
                                     const std::vector<std::string>& passwords) {
    std::string copy;
    try {
        copy = MakeMemberTempFile(member);
    } catch (const EFileError&) {
        return {};
    }
    try {
        TArcReader* reader = Open(archive, arcIndex);
        if (IsZipFamily(archive.ArcType)) {
            reader->SetPasswords(passwords);
        } else if (archive.PasswordIndex >= 0 &&
                   static_cast<size_t>(archive.PasswordIndex) < passwords.size()) {
            reader->SetPasswords({passwords[static_cast<size_t>(archive.PasswordIndex)]});
        } else {
            reader->SetPasswords({});
        }
        reader->ExtractToFile(member, copy);
    } catch (const std::exception&) {
        // The unpacker's errors are not reported: the member is searched as the empty
        // copy, which ExtractToFile leaves behind on failure.
    }
    return copy;
}

void TMemberUnpacker::Forget() {
    reader_.reset();
    openIndex_ = -1;
    openPath_.clear();
}

TArcReader* TMemberUnpacker::Open(const TArcRec& archive, int arcIndex) {
    if (reader_ && openIndex_ == arcIndex && openPath_ == archive.FileName) return reader_.get();
    Forget();
    // No events: extraction never asks for a password and reports nothing.
    reader_ = OpenArchive(archive.FileName);
    openIndex_ = arcIndex;
    openPath_ = archive.FileName;
    return reader_.get();
}

}  // namespace kw
