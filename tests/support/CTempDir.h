#pragma once
#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "framework/Paths.h"

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class CTempDir {
public:
    explicit CTempDir(const std::string& tag = "corvane")
    {
        static std::atomic<int> serial {0};
        m_path = std::filesystem::temp_directory_path() /
                 (tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~CTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string PathOf(const std::string& name) const { return Utf8FromPath(m_path / PathFromUtf8(name)); }
    std::string operator/(const std::string& name) const { return PathOf(name); }

private:
    std::filesystem::path m_path;
};
