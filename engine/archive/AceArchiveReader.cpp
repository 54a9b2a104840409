// The ACE adapter: lists TAceArchive's file members, hands it one password per
// attempt and reports the faults it kept while listing.
#include "engine/archive/AceArchiveReader.h"

#include <filesystem>

#include "engine/archive/ace/AceReader.h"

namespace kw {

namespace {

class TAceArcReader final : public TArcReader {
  public:
    explicit TAceArcReader(const std::string& path) : TArcReader(path, 0) {}

    void Load(const TArcEvents& events) {
        Events = events;
        ace_.Open(Path());
        SetArcType(ace_.ArcType());
        for (size_t i = 0; i < ace_.Members().size(); ++i) {
            const TAceMember& m = ace_.Members()[i];
            if (m.IsDirectory() || !m.Complete) continue;
            AddMember({m.Name, m.OriginalSize, m.IsEncrypted()});
            index_.push_back(i);
        }
        if (const EArchiveError* error = ace_.ListError()) ReportListError(*error);
    }

  protected:
    void ReadMember(size_t index, const std::optional<std::string>& password,
                    const TArcSink& sink) override {
        // The reader keeps the first password that worked; another one needs a fresh start.
        if (Members()[index].Encrypted && password && password != current_) ace_.Open(Path());
        ace_.SetPasswordRequest([&](const TAceMember&) { return password; });
        ace_.Extract(index_[index], sink);
        if (Members()[index].Encrypted) current_ = password;
    }

  private:
    void ReportListError(const EArchiveError& error) {
        if (error.Kind == TArchiveErrorKind::MissingVolume && Events.OnMissingVolume) {
            size_t next = ace_.Volumes().size();  // .c00 is the second volume
            Events.OnMissingVolume(static_cast<int>(next) + 1, VolumeName(next - 1));
            return;
        }
        ReportError("", error);
    }

    // Volume `number` (0 = .c00) beside the first, in the case of its extension.
    std::string VolumeName(size_t number) const {
        std::filesystem::path p(Path());
        std::string ext = p.extension().string();
        bool upper = ext.size() > 1 && std::isupper(static_cast<unsigned char>(ext[1]));
        char letter = static_cast<char>((upper ? 'C' : 'c') + number / 100);
        char name[5] = {'.', letter, char('0' + number / 10 % 10), char('0' + number % 10), 0};
        p.replace_extension(name);
        return p.string();
    }

    TAceArchive ace_;
    std::vector<size_t> index_;           // member -> TAceArchive member
    std::optional<std::string> current_;  // the password the reader holds
};

}  // namespace

std::unique_ptr<TArcReader> OpenAceReader(const std::string& path, const TArcEvents& events) {
    auto reader = std::make_unique<TAceArcReader>(path);
    reader->Load(events);
    return reader;
}

}  // namespace kw
