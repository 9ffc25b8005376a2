// TempDir.h — test support: temporary folder trees that clean up after themselves, and reading
// host files back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Creates a file (parents too) with that content; gives its full host path.
    std::string File(const std::string& relative, const std::string& content = "");
    std::string File(const std::string& relative, const std::vector<uint8_t>& content);
    std::string Dir(const std::string& relative);

private:
    std::string path_;
};

// Reads a whole host file (empty when missing).
std::string ReadHostFile(const std::string& path);
