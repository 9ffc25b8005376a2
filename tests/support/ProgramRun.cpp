// ProgramRun.cpp — test support: a run under a script front end with its outcome caught, temporary
// folder trees that clean up after themselves, and reading host files back.
#include "tests/support/ProgramRun.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

RunResult RunScripted(ScriptFrontEnd& script, const std::function<void()>& body) {
    struct Detach {
        ~Detach() { AttachFrontEnd(nullptr); }
    };
    RunResult result;
    AttachFrontEnd(&script);
    {
        Detach detach;
        try {
            body();
            result.exitCode = 0;
        } catch (const ProgramExit& exit) {
            result.exitCode = exit.code;
            result.report = exit.report;
        } catch (const ScriptExhausted& exhausted) {
            result.stuck = true;
            result.why = exhausted.why;
            result.screen = exhausted.screen;
        }
    }
    if (!result.stuck) result.screen = TextScreenAsUtf8();
    return result;
}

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

void StartGraphicsScreen() {
    int16_t driver = 0;
    int16_t mode = 0;
    DetectGraphics(driver, mode);
    StartGraphics(driver, mode, "");
}
