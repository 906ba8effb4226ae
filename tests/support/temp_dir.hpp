// A temporary folder removed with everything in it when the test ends.
#pragma once
#include <filesystem>

namespace orvessa::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Runs a shell command and returns its exit status, capturing standard output and error.
struct CommandResult {
    int status;
    std::string out;
    std::string err;
};
CommandResult run_command(const std::string& command, const std::filesystem::path& work_dir);

// Folder of the build tree (for the programs under test).
std::filesystem::path build_dir();

}  // namespace orvessa::testing
