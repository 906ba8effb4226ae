// Where exports are written and where the program's shipped files live.
#pragma once
#include <filesystem>
#include <string_view>

namespace orvessa::devices {

// "Documents/Orvessa_Exports" under the user's home folder.
std::filesystem::path export_folder();

// An absolute path is used as it stands; any other name goes into the export folder, which is
// created when missing. Throws std::runtime_error when the folder cannot be made.
std::filesystem::path resolve_export_path(std::string_view file_name);

std::filesystem::path get_resource_path(std::string_view relative_path);
std::filesystem::path get_logo_path();  // the resource logo/logo.png

}  // namespace orvessa::devices
