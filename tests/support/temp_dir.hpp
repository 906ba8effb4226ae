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

// A __FILE__ as an absolute path. Compiles through ccache name files relative to the build folder (so that
// worktrees share the cache), which is where such a path starts from.
std::filesystem::path source_file_path(const char* file);

}  // namespace orvessa::testing
