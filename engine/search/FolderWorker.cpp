// The file enumeration worker: one folder at a time, three passes over its entries
// (subfolders, archives, files), handing each kind back to the controller.

#include "engine/search/FolderWorker.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/job/JobRecords.h"

namespace kw {

namespace {

// The archive patterns of the options, compiled once for the program.
const std::array<TMask, ArchivePatterns.size()>& ArchiveMasks() {
    static const std::array<TMask, ArchivePatterns.size()> masks = {
        TMask(ArchivePatterns[0]), TMask(ArchivePatterns[1]), TMask(ArchivePatterns[2])};
    return masks;
}

// Devices, sockets, FIFOs and dangling links are never opened.
bool IsSpecial(const TDirEntry& entry) {
    return (entry.Attr & faSysFile) != 0 && (entry.Attr & faDirectory) == 0;
}

bool IsPlainFileEntry(const TDirEntry& entry) {
    return (entry.Attr & faDirectory) == 0 && !IsSpecial(entry);
}

}  // namespace

TThreadFilter::TThreadFilter(TThreadManager& manager, std::string folder)
    : TKWThread(manager), CurrentFolder(std::move(folder)) {}

bool TThreadFilter::IsStopped() const {
    return Terminated() || Manager->Aborted || CurrentFolder.empty();
}

void TThreadFilter::Execute() {
    while (!IsStopped()) {
        Subfolders.clear();
        ArchiveBatch.clear();
        Batch.clear();
        options_ = Manager->FilterOptions();
        if (Manager->FirstVisit(TThreadManager::TVisit::Folder, CurrentFolder)) {
            // One look-up per folder; its subfolders' forms follow from it.
            if (Manager->Filter().HasFolderExclusions()) forms_ = TFolderForms::Of(CurrentFolder);
            EnumerateFolder();
            HandOver();
        }
        CurrentFolder = Manager->PopFolder();
    }
}

// One trip to the main thread per folder: its subfolders, then its archives, then its
// files, in the order the controller expects them. Once every worker runs, a folder
// without archives skips the trip: on a tree of small folders the round trip (two
// thread switches) cost more than listing the folder.
void TThreadFilter::HandOver() {
    if (IsStopped() || (Subfolders.empty() && ArchiveBatch.empty() && Batch.empty())) return;
    if (ArchiveBatch.empty() && Manager->QueueListedDirectly(Subfolders, Batch)) return;
    Manager->Port().Synchronize([this] {
        for (const std::string& folder : Subfolders) Manager->AddFolder(folder);
        if (!ArchiveBatch.empty()) Manager->AddArchives(ArchiveBatch);
        if (!Batch.empty()) Manager->AddFiles(std::move(Batch));
    });
}

void TThreadFilter::EnumerateFolder() {
    std::vector<TDirEntry> entries;
    try {
        entries = ListDirectory(CurrentFolder, options_.NeededFacts());
    } catch (const EFileError& error) {
        // Vanished, no access, a path too long: nothing in it is searched, and the user
        // hears why (a folder given that does not exist among them).
        if (!IsStopped())
            Manager->ReportSkipped(CurrentFolder, TSkipKind::FolderNotListed, error.Reason);
        return;
    }
    if (HasFlag(Manager->RunFlags(), ofSubFolders)) AddSubfolders(entries);
    if (!IsStopped() && HasFlag(Manager->RunFlags(), ofSearchArchives)) AddArchiveFiles(entries);
    if (!IsStopped()) AddMatchingFiles(entries);
}

void TThreadFilter::AddSubfolders(const std::vector<TDirEntry>& entries) {
    for (const TDirEntry& entry : entries) {
        if (IsStopped()) return;
        // A link to a folder is never walked, so link loops cannot trap the walk.
        if (!entry.IsFolderToWalk()) continue;
        if (IsFolderExcluded(entry)) continue;
        Subfolders.push_back(CurrentFolder + entry.Name);
    }
}

void TThreadFilter::AddArchiveFiles(const std::vector<TDirEntry>& entries) {
    std::vector<bool> taken(entries.size());
    // A link is an archive when what it leads to is one: read through the link as plain
    // text, an archive would be rewritten as bytes. Its own name says nothing about that.
    std::vector<std::string> targets(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Link == TLinkKind::ToFile) targets[i] = TargetName(entries[i]);
    }
    for (size_t kind = 0; kind < ArchivePatterns.size(); ++kind) {
        if (!HasArchiveKind(options_.ArchiveKinds, static_cast<int>(kind))) continue;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (IsStopped()) return;
            const TDirEntry& entry = entries[i];
            const std::string_view name = entry.Link == TLinkKind::ToFile ? targets[i] : entry.Name;
            if (taken[i] || !IsPlainFileEntry(entry) || !ArchiveMasks()[kind].MatchName(name))
                continue;
            taken[i] = true;
            std::string path = CurrentFolder + entry.Name;
            if (Manager->FirstVisit(TThreadManager::TVisit::Archive, path))
                ArchiveBatch.push_back(std::move(path));
        }
    }
}

void TThreadFilter::AddMatchingFiles(const std::vector<TDirEntry>& entries) {
    const TJobFilter& filter = Manager->Filter();
    // A file that several include masks take is queued once, in the place of the
    // first mask that took it.
    std::vector<bool> taken(entries.size());
    for (int mask = 0; mask < filter.IncludeCount(); ++mask) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (IsStopped()) return;
            const TDirEntry& entry = entries[i];
            if (taken[i] || !IsPlainFileEntry(entry) || !filter.IncludeMatches(mask, entry.Name))
                continue;
            taken[i] = true;
            if (IsFileExcluded(entry)) continue;
            // A file reached by two paths is searched once: the search worker tells by
            // the identity of the file it opens.
            Batch.push_back(TZipFileRec{CurrentFolder + entry.Name, -1}.ToQueueLine());
        }
    }
}

// The name of the file a link leads to, or the link's own name when it cannot be resolved.
std::string TThreadFilter::TargetName(const TDirEntry& entry) const {
    std::error_code error;
    const std::filesystem::path target =
        std::filesystem::canonical(CurrentFolder + entry.Name, error);
    return error ? entry.Name : target.filename().string();
}

// A subfolder walked is a real folder, never a link (see AddSubfolders), so its forms
// are those of the current folder with its name.
bool TThreadFilter::IsFolderExcluded(const TDirEntry& entry) const {
    if (HasExcludedAttr(entry.Attr, options_.FolderAttrExclude)) return true;
    const TJobFilter& filter = Manager->Filter();
    return filter.HasFolderExclusions() && filter.IsFolderExcluded(forms_.Child(entry.Name));
}

bool TThreadFilter::IsFileExcluded(const TDirEntry& entry) const {
    return !FilePassesFilters(entry, options_) || Manager->Filter().IsNameExcluded(entry.Name);
}

}  // namespace kw
