// DosNames.cpp — the DOS 8.3 names of host directory entries, their case-blind lookup, 8.3
// wildcard patterns and DOS packed times.
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <set>
#include <string>

#include "platform/disk/DosDisk.h"
#include "platform/screen/CodePage437.h"

namespace {

// Six stem characters leave room in the eight-character base for "~" and one digit; longer numbers
// shorten the stem further.
constexpr std::size_t StemLength = 6;
constexpr std::size_t BaseLength = 8;
constexpr std::size_t ExtensionLength = 3;

// Changes a to z alone. Bytes from 0x80 up pass unchanged, so accented letters that differ in case
// stay different names.
char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = UpperAscii(c);
    return upper;
}

// Characters DOS accepts in a file name (code page 437); the dot only as the separator.
bool ValidDosChar(uint8_t c) {
    if (c >= 0x80) return true;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // The dot is not in this set, so a caller must step over the separator itself. A space is
    // refused too, so "MY FILE.TXT" does not fit.
    return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

// The host name in code page 437; false when a character has no code there.
bool HostNameAsCp437(std::string_view hostName, std::string& out) {
    // On false, `out` still holds the characters converted so far and must not be used.
    out.clear();
    std::size_t position = 0;
    char32_t unicode = 0;
    while (DecodeUtf8(hostName, position, unicode)) {
        uint8_t code = 0;
        if (unicode == 0xFFFD || !UnicodeToCp437(unicode, code)) return false;
        out.push_back(static_cast<char>(code));
    }
    return true;
}

// The upper-case form of a host name that fits 8.3 in DOS characters; empty when it does not fit.
std::string FittingDosName(std::string_view hostName) {
    std::string name;
    // Lengths are measured after conversion, when each character is one byte, not on the longer
    // UTF-8 text.
    if (!HostNameAsCp437(hostName, name) || name.empty()) return {};
    std::size_t dot = name.find('.');
    std::size_t baseLength = dot == std::string::npos ? name.size() : dot;
    if (baseLength == 0 || baseLength > BaseLength) return {};
    if (dot != std::string::npos) {
        std::size_t extensionLength = name.size() - dot - 1;
        if (extensionLength == 0 || extensionLength > ExtensionLength) return {};
        // The length test alone would let "A.B.C" through, since "B.C" counts as three characters.
        if (name.find('.', dot + 1) != std::string::npos) return {};
    }
    for (std::size_t i = 0; i < name.size(); ++i)
        if (i != dot && !ValidDosChar(static_cast<uint8_t>(name[i]))) return {};
    return UpperAscii(name);
}

// The valid DOS characters of a part of a host name, upper-cased, at most `limit` of them.
std::string ValidCharacters(std::string_view part, std::size_t limit) {
    std::string out;
    std::size_t position = 0;
    char32_t unicode = 0;
    // Skipped characters do not count towards the limit: "my file" with a limit of 6 gives
    // "MYFILE".
    while (out.size() < limit && DecodeUtf8(part, position, unicode)) {
        uint8_t code = 0;
        if (unicode == 0xFFFD || !UnicodeToCp437(unicode, code) || !ValidDosChar(code)) continue;
        out.push_back(UpperAscii(static_cast<char>(code)));
    }
    return out;
}

// The 11-character directory form of a name or pattern: base padded to 8, extension to 3.
std::string DirectoryForm(std::string_view name, bool pattern) {
    // Split at their dot like other names, both would come out as eleven blanks.
    if (name == "." || name == "..") return std::string(name) + std::string(11 - name.size(), ' ');
    std::string form(11, ' ');
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view extension;
    if (dot != std::string_view::npos) {
        extension = name.substr(dot + 1);
        extension = extension.substr(0, extension.find('.'));
    }
    auto fill = [&](std::string_view part, std::size_t start, std::size_t length) {
        for (std::size_t i = 0; i < part.size() && i < length; ++i) {
            if (pattern && part[i] == '*') {
                for (std::size_t j = i; j < length; ++j) form[start + j] = '?';
                return;
            }
            form[start + i] = UpperAscii(part[i]);
        }
    };
    fill(base, 0, BaseLength);
    fill(extension, BaseLength, ExtensionLength);
    return form;
}

}  // namespace

std::vector<DosName> MakeDosNames(const std::vector<std::string>& hostNames) {
    std::vector<std::string> sorted = hostNames;
    // Sorting first makes the numbers independent of the order in which the host lists its
    // entries.
    std::sort(sorted.begin(), sorted.end());

    std::map<std::string, int> fittingCount;  // upper-case form -> host names that give it
    std::vector<std::string> fitting(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        fitting[i] = FittingDosName(sorted[i]);
        // "Cat.txt" and "CAT.TXT" both count for CAT.TXT, so neither keeps it and both get
        // numbered names.
        if (!fitting[i].empty()) ++fittingCount[fitting[i]];
    }
    // Every upper-case form is taken, so that no made-up name equals another entry's host name.
    std::set<std::string> taken;
    for (const auto& [form, count] : fittingCount) taken.insert(form);

    std::vector<DosName> names;
    names.reserve(sorted.size());
    std::map<std::string, unsigned> nextNumber;  // per stem and extension
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::string& host = sorted[i];
        if (!fitting[i].empty() && fittingCount[fitting[i]] == 1) {
            names.push_back({host, fitting[i]});
            continue;
        }
        std::size_t lastDot = host.rfind('.');
        // The last dot splits a long name: "archive.tar.gz" gives the stem ARCHIV and the
        // extension GZ. A dot in first place starts no extension.
        bool hasExtension = lastDot != std::string::npos && lastDot > 0;
        std::string stem = ValidCharacters(
            std::string_view(host).substr(0, hasExtension ? lastDot : host.size()), StemLength);
        std::string extension =
            hasExtension
                ? ValidCharacters(std::string_view(host).substr(lastDot + 1), ExtensionLength)
                : std::string();
        std::string key = stem + '.' + extension;
        unsigned number = nextNumber.count(key) != 0 ? nextNumber[key] : 1;
        std::string candidate;
        for (;; ++number) {
            std::string digits = std::to_string(number);
            // The stem gives way as the number grows: LONGFI~9 is followed by LONGF~10. Different
            // stems can then meet in one candidate, which is why `taken` and not the counter
            // decides.
            std::size_t keep = std::min(stem.size(), BaseLength - 1 - digits.size());
            candidate = stem.substr(0, keep) + '~' + digits;
            if (!extension.empty()) candidate += '.' + extension;
            // The insertion both tests the candidate and reserves it for this entry.
            if (taken.insert(candidate).second) break;
        }
        nextNumber[key] = number + 1;
        names.push_back({host, candidate});
    }
    std::sort(names.begin(), names.end(),
              [](const DosName& a, const DosName& b) { return a.dosName < b.dosName; });
    return names;
}

int ListDosNames(const std::string& hostDir, std::vector<DosName>& names) {
    names.clear();
    DIR* dir = opendir(hostDir.c_str());
    if (dir == nullptr) return errno;
    std::vector<std::string> hostNames;
    // readdir returns null at the end and on failure alike, and only errno tells them apart, so it
    // is zeroed before each call.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') hostNames.emplace_back(entry->d_name);
        errno = 0;
    }
    // Saved before closedir, which may change errno.
    int error = errno;
    closedir(dir);
    // A listing that breaks off yields no names at all, because numbers made from part of the
    // entries could differ from those of the full folder.
    if (error != 0) return error;
    names = MakeDosNames(hostNames);
    return 0;
}

// The result points into `names` and is valid only while that vector lives unchanged.
const DosName* FindDosName(const std::vector<DosName>& names, std::string_view typed) {
    std::string upper = UpperAscii(typed);
    // DOS drops a dot that ends a name: "CAT." is CAT.
    std::string dosForm = upper;
    // Only the DOS-name comparison drops the dot; host names are compared with the text as typed.
    if (dosForm.size() > 1 && dosForm.back() == '.' && dosForm != "..") dosForm.pop_back();
    for (const DosName& name : names)
        if (name.dosName == dosForm) return &name;
    const DosName* caseBlind = nullptr;
    std::string host;
    for (const DosName& name : names) {
        // An entry whose host name has no code page 437 form can be found only by its DOS name.
        if (!HostNameAsCp437(name.hostName, host)) continue;
        if (host == typed) return &name;
        // Remembered, not returned, because a later entry may still match exactly.
        if (caseBlind == nullptr && UpperAscii(host) == upper) caseBlind = &name;
    }
    return caseBlind;
}

bool DosPatternMatches(std::string_view pattern, std::string_view dosName) {
    std::string want = DirectoryForm(pattern, true);
    std::string have = DirectoryForm(dosName, false);
    // "?" also matches the padding blanks, so "CAT?" finds CAT. "*" alone leaves the extension
    // blank and finds only names without one, while "*.*" finds them all.
    for (std::size_t i = 0; i < want.size(); ++i)
        if (want[i] != '?' && want[i] != have[i]) return false;
    return true;
}

uint32_t DosPackedTime(long long hostSeconds) {
    std::time_t seconds = static_cast<std::time_t>(hostSeconds);
    std::tm local{};
    // A time that cannot be converted becomes year 1900 and so falls into the lower clamp.
    if (localtime_r(&seconds, &local) == nullptr) local = std::tm{};
    int year = local.tm_year + 1900;
    if (year < 1980) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00
    if (year > 2107) return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
    // Year since 1980 in the top seven bits, then four for the month and five for the day:
    // 2024-03-15 is 44, 3, 15, or 0x586F.
    uint32_t date =
        static_cast<uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
    int second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second
    // Seconds are stored halved to fit five bits, so odd ones round down: 13:45:31 gives 13, 45,
    // 15, or 0x6DAF.
    uint32_t time = static_cast<uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | second / 2);
    return date << 16 | time;
}
