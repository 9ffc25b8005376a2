// TempDir.cpp — test support: temporary folder trees that clean up after themselves, even where a
// test made parts of them read-only, and reading host files back.
#include "tests/support/TempDir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
    pattern += "/picgrob-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    path_ = pattern;
}

// Removes a tree even where a test made files or folders read-only: each folder gets its owner's
// permissions back before it is entered. Symbolic links are removed, never followed.
static void RemoveTree(const fs::path& path) {
    std::error_code error;
    fs::file_status status = fs::symlink_status(path, error);
    if (error) return;
    if (fs::is_directory(status)) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
        std::vector<fs::path> children;
        for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
            children.push_back(entry.path());
        }
        for (const fs::path& child : children) RemoveTree(child);
    }
    fs::remove(path, error);
}

TempDir::~TempDir() {
    RemoveTree(path_);
}

std::string TempDir::File(const std::string& relative, const std::string& content) {
    return File(relative, std::vector<uint8_t>(content.begin(), content.end()));
}

std::string TempDir::File(const std::string& relative, const std::vector<uint8_t>& content) {
    fs::path full = fs::path(path_) / relative;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + full.string());
    return full.string();
}

std::string TempDir::Dir(const std::string& relative) {
    fs::path full = fs::path(path_) / relative;
    fs::create_directories(full);
    return full.string();
}

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
