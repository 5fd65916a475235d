/*
 * Names the folder by process id and a counter, so test programs running side by side, and several
 * instances in one program, do not share a folder.
 */
#pragma once
#include <filesystem>
#include <string>
#include <unistd.h>

// A fresh folder under the system's temporary folder, removed with everything in it.
class CTempDir {
public:
    CTempDir()
    {
        static int counter = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("corvane-container-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(m_path);
    }
    ~CTempDir()
    {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    std::string PathOf(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};
