// DosSearch.cpp — the DOS directory search: the matches of a pattern taken when the search starts,
// handed out one record at a time.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Machine.h"
#include "platform/disk/DosDisk.h"

namespace {

constexpr uint8_t SearchMarker = 0xD5;

void PutWord(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetWord(const uint8_t* bytes) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

void PutSearchState(DirEntry& entry, uint32_t id, uint32_t next) {
    std::fill(std::begin(entry.searchState), std::end(entry.searchState), uint8_t{0});
    entry.searchState[0] = SearchMarker;
    PutWord(entry.searchState + 1, id);
    PutWord(entry.searchState + 5, next);
}

// The entry's attributes, time and size; false for what the searches never find (anything but a
// file or a directory, a broken link).
bool DescribeHostEntry(const std::string& hostPath, const std::string& dosName, FoundEntry& out) {
    struct stat info {};
    if (stat(hostPath.c_str(), &info) != 0) return false;
    if (S_ISDIR(info.st_mode)) {
        out.attr = DosAttr::Directory;
        out.size = 0;
    } else if (S_ISREG(info.st_mode)) {
        out.attr = DosAttr::Archive;
        if ((info.st_mode & S_IWUSR) == 0) out.attr |= DosAttr::ReadOnly;
        out.size = info.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(info.st_size);
    } else {
        return false;
    }
    out.time = DosPackedTime(info.st_mtime);
    out.name = dosName;
    return true;
}

void FillRecord(DirEntry& entry, const FoundEntry& found) {
    entry.attr = found.attr;
    entry.time = found.time;
    entry.size = found.size;
    entry.name = found.name;
}

}  // namespace

void ForgetSearches() {
    // The ids count on, so a record kept from before never names a later search.
    for (SearchSnapshot& search : Pc.disk.searches) search = SearchSnapshot{};
}

int FindFirstEntry(std::string_view pattern, uint8_t searchAttr, DirEntry& entry) {
    std::string namePattern;
    DosFolder folder = SearchFolder(pattern, namePattern);
    if (folder.code != IoCode::Ok) return folder.code;

    std::vector<DosName> names;
    if (int error = ListDosNames(folder.HostPath(), names); error != 0)
        return FolderListingCode(error);
    std::vector<FoundEntry> candidates;
    FoundEntry found;
    if (!folder.dosParts.empty()) {
        const auto& hostPaths = folder.hostPaths;
        if (DescribeHostEntry(hostPaths.back(), ".", found)) candidates.push_back(found);
        if (DescribeHostEntry(hostPaths[hostPaths.size() - 2], "..", found))
            candidates.push_back(found);
    }
    for (const DosName& name : names)
        if (DescribeHostEntry(JoinHostPath(folder.HostPath(), name.hostName), name.dosName, found))
            candidates.push_back(found);

    SearchSnapshot snapshot;
    for (const FoundEntry& candidate : candidates) {
        bool directory = (candidate.attr & DosAttr::Directory) != 0;
        if (directory && (searchAttr & DosAttr::Directory) == 0) continue;
        if (DosPatternMatches(namePattern, candidate.name)) snapshot.matches.push_back(candidate);
    }
    if (snapshot.matches.empty()) {
        PutSearchState(entry, 0, 0);
        return IoCode::NoMoreFiles;
    }
    snapshot.id = ++Pc.disk.lastSearchId;
    if (snapshot.id == 0) snapshot.id = ++Pc.disk.lastSearchId;  // 0 marks a finished search
    FillRecord(entry, snapshot.matches.front());
    PutSearchState(entry, snapshot.id, 1);
    Pc.disk.searches[snapshot.id % SearchSlots] = std::move(snapshot);
    return IoCode::Ok;
}

int FindNextEntry(DirEntry& entry) {
    if (entry.searchState[0] != SearchMarker) return IoCode::NoMoreFiles;
    uint32_t id = GetWord(entry.searchState + 1);
    uint32_t next = GetWord(entry.searchState + 5);
    const SearchSnapshot& search = Pc.disk.searches[id % SearchSlots];
    if (id == 0 || search.id != id || next >= search.matches.size()) return IoCode::NoMoreFiles;
    FillRecord(entry, search.matches[next]);
    PutSearchState(entry, id, next + 1);
    return IoCode::Ok;
}
