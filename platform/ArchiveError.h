// The error every archive reader raises (ZIP and RAR through libarchive, our own ACE
// reader), with the reason the archive layer words for the user. Kept here, below
// the readers, because the ACE reader depends on nothing but this layer.
// Plain data: no thread affinity.
#pragma once

#include <string>

#include "platform/KwException.h"

namespace kw {

// Why an archive could not be read; the archive layer maps these to language texts.
enum class TArchiveErrorKind {
    NotAnArchive,       // no archive header of the expected kind found
    Io,                 // the file could not be opened or read
    Truncated,          // the data ends before a header or a member does
    BadHeader,          // header CRC mismatch or impossible header fields
    CorruptData,        // compressed data that cannot be decoded
    BadCrc,             // a member decoded but its CRC-32 does not match
    WrongPassword,      // an encrypted member did not decode with the password given
    PasswordCancelled,  // the password request was answered with nothing
    MissingVolume,      // the next volume of a multi-volume archive is absent
    Unsupported,        // a compression mode or version we do not read
    NoSuchMember,       // the name or index asked for is not in the archive
    TooLarge,           // a member larger than the caller lets it write
    NotWritten,         // the member's bytes could not be written where they were to go
};

// An archive that cannot be listed or a member that cannot be extracted. The
// message is plain English; Kind says which of the reasons above applies.
class EArchiveError : public Exception {
  public:
    EArchiveError(TArchiveErrorKind kind, const std::string& message)
        : Exception(message), Kind(kind) {}
    TArchiveErrorKind Kind;
};

}  // namespace kw
