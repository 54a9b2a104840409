// The search worker's member extraction: a temporary file per member, the last archive
// kept open, the job's passwords handed to the reader as each archive kind takes them,
// and the reason in the user's words when a member gives no copy.

#include "engine/archive/MemberExtract.h"

#include <filesystem>

#include "foundation/LangText.h"
#include "foundation/TextIds.h"
#include "platform/FileSystem.h"
#include "platform/KwException.h"
#include "platform/TempFiles.h"

namespace kw {

namespace {

// Longer extensions are names nobody opens by extension; they only risk a name that
// the file system refuses.
constexpr size_t kMaxExtension = 32;
constexpr uint64_t kMB = 1024 * 1024;

bool IsZipFamily(int arcType) {
    return arcType == atZip || arcType == atZipExe;
}

std::string FolderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

// Whether the folder of `path` has room for `size` more bytes; true when it cannot tell.
bool HasRoomFor(const std::string& path, uint64_t size) {
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(FolderOf(path), ec);
    return ec || space.available >= size;
}

TMemberCopy Failed(const EArchiveError& error, uint64_t maxBytes) {
    return {{}, MemberFailureKind(error), MemberFailureText(error, maxBytes)};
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

TSkipKind MemberFailureKind(const EArchiveError& error) {
    switch (error.Kind) {
        case TArchiveErrorKind::PasswordCancelled:
        case TArchiveErrorKind::WrongPassword:
            return TSkipKind::MemberLocked;
        case TArchiveErrorKind::TooLarge:
            return TSkipKind::MemberTooLarge;
        default:
            return TSkipKind::MemberNotRead;
    }
}

std::string MemberFailureText(const EArchiveError& error, uint64_t maxBytes) {
    switch (error.Kind) {
        case TArchiveErrorKind::PasswordCancelled:
            return LangText(TextMemberNeedsPassword);
        case TArchiveErrorKind::WrongPassword:
            return LangText(TextMemberWrongPassword);
        case TArchiveErrorKind::TooLarge:
            return LangTextFmt(TextMemberTooLarge, {static_cast<int64_t>(maxBytes / kMB)});
        case TArchiveErrorKind::NotWritten:
            return LangText(TextMemberNotWritten);
        case TArchiveErrorKind::NoSuchMember:
            return LangText(TextMemberMoved);
        default:
            return LangTextFmt(TextMemberUnreadable, {error.Message()});
    }
}

TMemberCopy TMemberUnpacker::Extract(const TArcRec& archive, const TZipFileRec& entry,
                                     const std::vector<std::string>& passwords, uint64_t maxBytes) {
    TArcReader* reader = nullptr;
    size_t index = 0;
    try {
        reader = Open(archive, entry.ArcIndex);
        index = Locate(entry);
    } catch (const EArchiveError& error) {
        return Failed(error, maxBytes);
    }
    const TArcMember& member = reader->Members()[index];
    std::string copy;
    try {
        copy = MakeMemberTempFile(member.Name);
    } catch (const EFileError& error) {
        return {{}, TSkipKind::MemberNotRead, LangTextFmt(TextMemberNoTempFile, {error.Message()})};
    }
    // A member its header says will not fit is not begun: it would fill the folder
    // for nothing. The header may lie; the bound below still holds then.
    if (member.Size <= maxBytes && !HasRoomFor(copy, member.Size)) {
        TryDeleteFile(copy);
        return {{}, TSkipKind::MemberNotRead, LangTextFmt(TextMemberNoRoom, {FolderOf(copy)})};
    }
    try {
        SetPasswords(archive, passwords);
        reader->ExtractToFileAt(index, copy, maxBytes);
    } catch (const EArchiveError& error) {
        TryDeleteFile(copy);
        return Failed(error, maxBytes);
    } catch (const std::exception& error) {
        TryDeleteFile(copy);
        return {{},
                TSkipKind::MemberNotRead,
                LangTextFmt(TextMemberUnreadable, {std::string(error.what())})};
    }
    return {copy, TSkipKind::None, {}};
}

void TMemberUnpacker::SetPasswords(const TArcRec& archive,
                                   const std::vector<std::string>& passwords) {
    if (IsZipFamily(archive.ArcType)) {
        reader_->SetPasswords(passwords);
    } else if (archive.PasswordIndex >= 0 &&
               static_cast<size_t>(archive.PasswordIndex) < passwords.size()) {
        reader_->SetPasswords({passwords[static_cast<size_t>(archive.PasswordIndex)]});
    } else {
        reader_->SetPasswords({});
    }
}

size_t TMemberUnpacker::Locate(const TZipFileRec& entry) {
    if (entry.MemberIndex < 0) {
        for (size_t i = 0; i < labels_.size(); ++i)
            if (reader_->Members()[i].Name == entry.FileName) return i;
    } else if (static_cast<size_t>(entry.MemberIndex) < labels_.size() &&
               labels_[static_cast<size_t>(entry.MemberIndex)] == entry.FileName) {
        return static_cast<size_t>(entry.MemberIndex);
    }
    throw EArchiveError(
        TArchiveErrorKind::NoSuchMember,
        "The archive no longer holds \"" + entry.FileName + "\" where it was listed.");
}

void TMemberUnpacker::Forget() {
    reader_.reset();
    labels_.clear();
    openIndex_ = -1;
    openPath_.clear();
}

TArcReader* TMemberUnpacker::Open(const TArcRec& archive, int arcIndex) {
    if (reader_ && openIndex_ == arcIndex && openPath_ == archive.FileName) return reader_.get();
    Forget();
    // No events: extraction never asks for a password and reports nothing.
    reader_ = OpenArchive(archive.FileName);
    labels_ = MemberLabels(reader_->Members());
    openIndex_ = arcIndex;
    openPath_ = archive.FileName;
    return reader_.get();
}

}  // namespace kw
