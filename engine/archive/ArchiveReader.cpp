// Archive kind detection, member masks, and the password and listing rules that
// every reader shares.
#include "engine/archive/ArchiveReader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <unordered_map>

#include "engine/archive/AceArchiveReader.h"
#include "engine/archive/LibarchiveReader.h"
#include "engine/archive/RarHeaders.h"
#include "engine/archive/ace/AceReader.h"
#include "engine/job/JobRecords.h"
#include "patterns/FileMasks.h"

namespace kw {

namespace {

constexpr uint64_t kZipTailScan = 22 + 65535;  // end record plus the longest comment

std::string ReadAt(std::ifstream& in, uint64_t offset, size_t size) {
    std::string bytes(size, '\0');
    // A read that hit the end of the file leaves the stream in a failed state, and seekg would
    // then do nothing; the 8-byte head of a 5-byte file is enough to cause it.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    // Cut to what was really read, so a short file gives a short string and a failed seek an empty
    // one, never padding zeros.
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

EArchiveError TooLarge(const std::string& name, uint64_t maxBytes) {
    return EArchiveError(TArchiveErrorKind::TooLarge,
                         "\"" + name + "\" is larger than " + std::to_string(maxBytes) + " bytes.");
}

bool StartsWith(const std::string& bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && bytes.compare(0, prefix.size(), prefix) == 0;
}

// A ZIP end record near the end of the file whose comment length fits the file.
bool HasZipEndRecord(std::ifstream& in, uint64_t size) {
    // For a file of 100000 bytes the scan starts at 100000 - 65557 = 34443; a file no longer than
    // the window is read whole.
    uint64_t from = size > kZipTailScan ? size - kZipTailScan : 0;
    std::string tail = ReadAt(in, from, static_cast<size_t>(size - from));
    for (size_t at = tail.rfind("PK\x05\x06"); at != std::string::npos && at + 22 <= tail.size();
         at = at == 0 ? std::string::npos : tail.rfind("PK\x05\x06", at - 1)) {
        // The comment length is stored low byte first: 2C 01 gives 44 + 256 = 300. The uint8_t
        // casts keep bytes from 80 up from turning negative where char is signed.
        size_t comment = size_t(uint8_t(tail[at + 20]) | uint8_t(tail[at + 21]) << 8);
        // The signature can also turn up by chance in data or in the comment, so a record counts
        // only when its comment ends exactly at the end of the file: in a 122-byte tail, a record
        // at 0 needs a comment of 100.
        if (at + 22 + comment == tail.size()) return true;
    }
    return false;
}

int DetectZip(std::ifstream& in, uint64_t size, const std::string& head) {
    if (StartsWith(head, "PK\x03\x04") || StartsWith(head, "PK\x07\x08PK\x03\x04")) return atZip;
    // An archive without members starts with its end record. Four matching bytes alone prove
    // little here, so the record must also fit the file.
    if (StartsWith(head, "PK\x05\x06") && HasZipEndRecord(in, size)) return atZip;
    // The ELF literal is in two pieces because E is a hex digit and would otherwise be read as
    // part of the \x7F escape.
    bool program = StartsWith(head, "MZ") || StartsWith(head,
                                                        "\x7F"
                                                        "ELF");
    return program && HasZipEndRecord(in, size) ? atZipExe : 0;
}

}  // namespace

int DetectArcType(const std::string& path) {
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) return 0;
        in.seekg(0, std::ios::end);
        uint64_t size = static_cast<uint64_t>(in.tellg());
        std::string head = ReadAt(in, 0, 8);
        // The order decides files that match more than once: a signature at the start wins over a
        // ZIP end record, and a program holding both a ZIP end record and RAR data is typed as
        // ZIP, since the second RAR search runs last.
        if (std::optional<rar::TRarStart> start = rar::FindRarStart(path, false)) return atRar;
        if (int zip = DetectZip(in, size, head)) return zip;
        if (int ace = TAceArchive::Detect(path)) return ace;
        if (rar::FindRarStart(path, true)) return atRarExe;
    } catch (const std::exception&) {
        // An unreadable file is simply no archive.
    }
    return 0;
}

bool IsAcceptedArcType(int arcType) {
    switch (arcType) {
        case atAce:
        case atAceExe:
        case atRar:
        case atRarExe:
        case atZip:
        case atZipExe:
            return true;
        default:
            return false;
    }
}

std::optional<std::string> MemberExtension(const std::string& memberName) {
    size_t slash = memberName.find_last_of("/\\");
    std::string base = slash == std::string::npos ? memberName : memberName.substr(slash + 1);
    size_t dot = base.rfind('.');
    // A leading dot or a trailing one makes no extension: ".profile" and "name." give nothing,
    // "a.tar.gz" gives ".gz". The dot is sought in the last part only, so "v1.2/readme" has none
    // either.
    if (dot == std::string::npos || dot == 0 || dot + 1 == base.size()) return std::nullopt;
    std::string ext = base.substr(dot);
    // Read as unsigned, so the bytes of non-ASCII letters do not compare below 0x20 and get
    // refused.
    for (unsigned char c : ext)
        if (c < 0x20 || c == 0x7F || c == ':') return std::nullopt;
    return ext;
}

// ---- TMemberMask

struct TMemberMask::TCompiled {
    explicit TCompiled(const std::string& text) : All(text == "*" || text == "*.*") {
        if (!All) Mask.emplace(text);
    }
    bool All;
    // Empty exactly when All is set; Matches relies on this and tests All before it dereferences
    // the mask.
    std::optional<TMask> Mask;
};

TMemberMask::TMemberMask(const std::string& mask) : mask_(std::make_shared<TCompiled>(mask)) {}

bool TMemberMask::Matches(const std::string& name) const {
    return mask_->All || mask_->Mask->MatchName(name);
}

std::vector<std::string> MemberLabels(const std::vector<TArcMember>& members) {
    std::vector<std::string> labels;
    labels.reserve(members.size());
    std::unordered_map<std::string, size_t> seen;
    for (const TArcMember& member : members) {
        const size_t ordinal = ++seen[member.Name];
        labels.push_back(ordinal == 1 ? member.Name
                                      : member.Name + " (" + std::to_string(ordinal) + ")");
    }
    return labels;
}

// ---- TArcReader

void TArcReader::ReportError(const std::string& member, const EArchiveError& error) {
    if (auto refused = dynamic_cast<const EArcRefused*>(&error)) {
        int reason = static_cast<int>(refused->Refusal);
        // Only the first member refused for a reason is reported, also across several List calls.
        // Errors that are not refusals pass through each time.
        if (std::find(reported_.begin(), reported_.end(), reason) != reported_.end()) return;
        reported_.push_back(reason);
    }
    if (Events.OnError) Events.OnError(member, error);
}

void TArcReader::List(const TMemberMask& mask,
                      const std::function<void(const TArcMember&)>& onMember) {
    tested_.resize(members_.size(), TTest::Unknown);
    failures_.resize(members_.size());
    const auto leaveOut = [this](const TArcMember& m, const EArchiveError& why) {
        if (Events.OnLeftOut) Events.OnLeftOut(m, why);
    };
    for (size_t i = 0; i < members_.size(); ++i) {
        const TArcMember& m = members_[i];
        if (!mask.Matches(m.Name)) continue;
        try {
            CheckReadable(i);
        } catch (const EArchiveError& e) {
            ReportError(m.Name, e);
            leaveOut(m, e);
            continue;
        }
        if (m.Encrypted && m.Size > sizeLimit_) {
            // It would not be searched once open: nobody is asked for its password.
            leaveOut(m, TooLarge(m.Name, sizeLimit_));
            continue;
        }
        if (m.Encrypted) {
            if (std::optional<EArchiveError> failure = Unlock(i)) {
                leaveOut(m, *failure);
                continue;
            }
        }
        onMember(m);
    }
}

// Known passwords first, then the user's answers until one opens the member or the
// answer is empty.
std::optional<EArchiveError> TArcReader::Unlock(size_t index) {
    if (tested_[index] == TTest::Opened) return std::nullopt;
    if (tested_[index] == TTest::Failed) return failures_[index];
    tested_[index] = TTest::Failed;
    const std::string& name = members_[index].Name;
    bool tried = false;
    std::vector<std::string> known = passwords_;
    known.insert(known.end(), found_.begin(), found_.end());
    for (const std::string& password : known) {
        tried = true;
        TTest result = TryPassword(index, password);
        if (result != TTest::Unknown) break;
    }
    while (tested_[index] == TTest::Failed && !failures_[index] && !cancelled_ &&
           Events.OnGetPassword) {
        std::optional<std::string> answer = Events.OnGetPassword(name);
        if (!answer || answer->empty()) {
            cancelled_ = true;
            break;
        }
        tried = true;
        if (TryPassword(index, *answer) != TTest::Unknown) break;
    }
    if (tested_[index] == TTest::Opened) return std::nullopt;
    if (!failures_[index]) {
        failures_[index] = tried ? EArchiveError(TArchiveErrorKind::WrongPassword,
                                                 "No password given opens \"" + name + "\".")
                                 : EArchiveError(TArchiveErrorKind::PasswordCancelled,
                                                 "\"" + name + "\" needs a password.");
    }
    return failures_[index];
}

// Opened, Failed for damage that no password mends (reported and kept as the member's
// failure) or for a member that comes out larger than the size limit (kept), Unknown
// for a wrong password.
TArcReader::TTest TArcReader::TryPassword(size_t index, const std::string& password) {
    try {
        uint64_t read = 0;
        ReadMember(index, password, [&](const char*, size_t size) {
            if (size > sizeLimit_ - read) throw TooLarge(members_[index].Name, sizeLimit_);
            read += size;
        });
    } catch (const EArchiveError& e) {
        if (e.Kind == TArchiveErrorKind::WrongPassword ||
            e.Kind == TArchiveErrorKind::PasswordCancelled)
            return TTest::Unknown;
        if (e.Kind == TArchiveErrorKind::TooLarge) {
            // More than the bound decoded: the password opens it, and may open others.
            Found(password);
        } else {
            ReportError(members_[index].Name, e);
        }
        failures_[index] = e;
        return TTest::Failed;
    }
    tested_[index] = TTest::Opened;
    Found(password);
    return TTest::Opened;
}

void TArcReader::Found(const std::string& password) {
    if (std::find(found_.begin(), found_.end(), password) == found_.end())
        found_.push_back(password);
}

int TArcReader::IndexOf(const std::string& name) const {
    // Where several members share a name, the first in archive order is the one extracted.
    for (size_t i = 0; i < members_.size(); ++i)
        if (members_[i].Name == name) return static_cast<int>(i);
    return -1;
}

void TArcReader::Extract(const std::string& name, const TArcSink& sink) {
    int index = IndexOf(name);
    if (index < 0)
        throw EArchiveError(TArchiveErrorKind::NoSuchMember,
                            "The archive has no member \"" + name + "\".");
    ExtractAt(static_cast<size_t>(index), sink);
}

void TArcReader::ExtractAt(size_t i, const TArcSink& sink) {
    if (i >= members_.size())
        throw EArchiveError(TArchiveErrorKind::NoSuchMember,
                            "The archive has no member number " + std::to_string(i + 1) + ".");
    const std::string& name = members_[i].Name;
    CheckReadable(i);
    if (!members_[i].Encrypted) return ReadMember(i, std::nullopt, sink);
    std::vector<std::string> known = passwords_;
    known.insert(known.end(), found_.begin(), found_.end());
    if (known.empty())
        throw EArchiveError(TArchiveErrorKind::PasswordCancelled,
                            "\"" + name + "\" needs a password.");
    // With several candidates a wrong one must not leave its bytes in the sink: find
    // the one that opens the member first.
    if (known.size() > 1) {
        auto it = std::find_if(known.begin(), known.end(), [&](const std::string& p) {
            try {
                ReadMember(i, p, [](const char*, size_t) {});
                return true;
            } catch (const EArchiveError& e) {
                if (e.Kind != TArchiveErrorKind::WrongPassword) throw;
                return false;
            }
        });
        if (it == known.end())
            throw EArchiveError(TArchiveErrorKind::WrongPassword,
                                "No password given opens \"" + name + "\".");
        known = {*it};
    }
    ReadMember(i, known.front(), sink);
}

void TArcReader::ExtractToFile(const std::string& name, const std::string& path,
                               uint64_t maxBytes) {
    int index = IndexOf(name);
    if (index < 0)
        throw EArchiveError(TArchiveErrorKind::NoSuchMember,
                            "The archive has no member \"" + name + "\".");
    ExtractToFileAt(static_cast<size_t>(index), path, maxBytes);
}

void TArcReader::ExtractToFileAt(size_t index, const std::string& path, uint64_t maxBytes) {
    // A header that owns up to the size is refused before a byte is written; one that
    // lies is stopped as the bytes come.
    if (index < members_.size() && members_[index].Size > maxBytes)
        throw TooLarge(members_[index].Name, maxBytes);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw EArchiveError(TArchiveErrorKind::NotWritten,
                            "The file " + path + " cannot be written.");
    try {
        uint64_t written = 0;
        ExtractAt(index, [&](const char* data, size_t size) {
            if (size > maxBytes - written) throw TooLarge(members_[index].Name, maxBytes);
            written += size;
            if (!out.write(data, static_cast<std::streamsize>(size)))
                throw EArchiveError(TArchiveErrorKind::NotWritten,
                                    "The file " + path + " cannot be written.");
        });
        out.close();
        if (!out)
            throw EArchiveError(TArchiveErrorKind::NotWritten,
                                "The file " + path + " cannot be written.");
    } catch (...) {
        out.close();
        std::ofstream(path, std::ios::binary | std::ios::trunc);  // no partial member is left
        throw;
    }
}

// ---- Opening

std::unique_ptr<TArcReader> OpenArchive(const std::string& path, const TArcEvents& events) {
    int type = DetectArcType(path);
    switch (type) {
        case atZip:
        case atZipExe:
        case atRar:
        case atRarExe:
            return OpenLibarchiveReader(path, type, events);
        case atAce:
        case atAceExe:
            // No type is passed, unlike above: the ACE reader sets its own once it has opened the
            // file.
            return OpenAceReader(path, events);
        // A missing or unreadable file ends up here too, since DetectArcType gives 0 for it.
        default:
            throw EArchiveError(
                TArchiveErrorKind::NotAnArchive,
                "The file is not an archive of a supported kind (ZIP, RAR or ACE).");
    }
}

}  // namespace kw
