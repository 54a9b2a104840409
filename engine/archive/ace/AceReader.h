// Our reader of ACE archives: finds the archive (also inside a self-extracting
// program), lists its members across volumes and extracts one member at a time
// with its CRC-32 checked. Member names are only reported, never used as paths.
// Thread safety: an object is used by one thread at a time; separate objects are
// independent.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/archive/ace/AceDecoder.h"
#include "engine/archive/ace/AceFormat.h"

namespace kw {

class TAceArchive {
  public:
    // Archive type numbers of the archive list: a plain archive and one inside a program.
    static constexpr int atAce = 4;
    static constexpr int atAceExe = 5;

    // Asked when an encrypted member needs a password; nothing (or an empty text) stops.
    using TPasswordRequest = std::function<std::optional<std::string>(const TAceMember&)>;
    using TByteSink = ace::TByteSink;

    TAceArchive();
    ~TAceArchive();

    // Reads the main header and lists every member. Throws EArchiveError when the
    // file holds no ACE archive; a fault found later while listing (a bad header,
    // a missing volume) keeps the members listed before it and is kept in ListError.
    void Open(const std::string& path);

    // The type found by Open, or 0 when `path` holds no ACE archive; never throws.
    static int Detect(const std::string& path);

    int ArcType() const { return sfx_ ? atAceExe : atAce; }
    bool IsSolid() const { return (mainFlags_ & ace::mfSolid) != 0; }
    bool IsMultiVolume() const { return (mainFlags_ & ace::mfMultiVolume) != 0; }
    const std::vector<TAceMember>& Members() const { return members_; }
    const EArchiveError* ListError() const { return listError_.get(); }
    const std::vector<std::string>& Volumes() const { return volumeNames_; }

    // Index of the member stored under exactly this name, or -1.
    int IndexOf(const std::string& name) const;

    void SetPasswordRequest(TPasswordRequest request) { passwordRequest_ = std::move(request); }

    // Writes the member's bytes to `sink`; a folder writes nothing. On an error the
    // bytes already written are not the member's: the caller discards them. A wrong
    // password is forgotten, so the next call asks again.
    void Extract(size_t index, const TByteSink& sink);
    void Extract(const std::string& name, const TByteSink& sink);
    std::vector<char> ExtractToVector(size_t index);

  private:
    struct TVolume;

    void ListVolume(size_t volume);
    bool OpenNextVolume();
    void AddMember(TAceMember member, bool continued);
    std::vector<uint8_t> ReadPacked(const TAceMember& member);
    void DecodeMember(size_t index, const TByteSink& sink);
    [[noreturn]] void FailDecoding(const TAceMember& member);
    void PrepareSolidChain(size_t index);
    const std::string& PasswordFor(const TAceMember& member);

    std::vector<std::unique_ptr<TVolume>> volumes_;
    std::vector<std::string> volumeNames_;
    std::vector<TAceMember> members_;
    std::unique_ptr<EArchiveError> listError_;
    uint16_t mainFlags_ = 0;
    bool sfx_ = false;
    bool lastContinues_ = false;  // the last listed member goes on in the next volume

    TPasswordRequest passwordRequest_;
    std::optional<std::string> password_;

    std::unique_ptr<ace::TAceDecoder> decoder_;
    size_t solidNext_ = 0;  // the member whose decoding continues the decoder's window
    bool solidValid_ = false;
};

}  // namespace kw
