#pragma once
#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "framework/Paths.h"

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class CTempDir {
public:
    explicit CTempDir(const std::string& tag = "corvane")
    {
        static std::atomic<int> serial {0};
        // The process id alone repeats under Wine, where every run can get the same one.
        static const unsigned run = std::random_device{}() & 0xFFFFFF;
        m_path = std::filesystem::temp_directory_path() /
                 (tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(run) + "-" + std::to_string(serial++));
        MakeRemovable(m_path);
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~CTempDir()
    {
        std::error_code ignored;
        MakeRemovable(m_path);
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // Windows' own separators inside too, as the system gives paths back.
    std::string PathOf(const std::string& name) const
    {
        return Utf8FromPath((m_path / PathFromUtf8(name)).make_preferred());
    }
    std::string operator/(const std::string& name) const { return PathOf(name); }

private:
    // Windows refuses to remove a file marked read-only (what a test's chmod makes of one).
    static void MakeRemovable([[maybe_unused]] const std::filesystem::path& path)
    {
#ifdef _WIN32
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(path, error), end; !error && it != end;
             it.increment(error)) {
            std::error_code ignored;
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
        }
#endif
    }

    std::filesystem::path m_path;
};
