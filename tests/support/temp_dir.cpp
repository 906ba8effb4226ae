// Temporary folders and child processes for tests.
#include "tests/support/temp_dir.hpp"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace orvessa::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvessa-test-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

namespace {
// A file that cannot be opened reads as "".
std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}
}  // namespace

CommandResult run_command(const std::string& command, const std::filesystem::path& work_dir) {
    auto out = work_dir / ".cmd_out";
    auto err = work_dir / ".cmd_err";
    std::string full = "cd '" + work_dir.string() + "' && " + command + " >'" + out.string() + "' 2>'" +
                       err.string() + "' </dev/null";
    int raw = std::system(full.c_str());
    // An end without an exit status becomes -1, which no real exit status (0 to 255) can equal.
    int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return {status, slurp(out), slurp(err)};
}

std::filesystem::path build_dir() {
    const char* dir = std::getenv("ORVESSA_BIN_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path().parent_path();
}

// Resolves a relative path against the build folder, whatever the current one is: with build
// folder /src/build, "../tests/a.cpp" becomes /src/tests/a.cpp. lexically_normal folds the ".."
// without touching the disk.
std::filesystem::path source_file_path(const char* file) {
    std::filesystem::path path(file);
    return path.is_absolute() ? path : (build_dir() / path).lexically_normal();
}

}  // namespace orvessa::testing
