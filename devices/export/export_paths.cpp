// Export folder rule and shipped resources.
#include "devices/export/export_paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "i18n/resource_path.hpp"

namespace orvessa::devices {

namespace fs = std::filesystem;

namespace {

// Turns a requested file name into the path an export is written to, and looks up shipped
// resources by relative path. The export folder hangs off a home folder taken from HOME, then the
// password database, then the working directory. It is created only when a relative name is
// resolved, and a failure there is thrown with the folder's path.
fs::path home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return fs::current_path();
}

}  // namespace

fs::path export_folder() { return home_folder() / "Documents" / "Orvessa_Exports"; }

fs::path resolve_export_path(std::string_view file_name) {
    fs::path name(file_name);
    if (name.is_absolute()) return name;
    fs::path folder = export_folder();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw std::runtime_error("Cannot create the export folder " + folder.string() + ": " + error.message());
    return folder / name;
}

fs::path get_resource_path(std::string_view relative_path) { return i18n::find_resource(relative_path); }

fs::path get_logo_path() { return get_resource_path("logo/logo.png"); }

}  // namespace orvessa::devices
