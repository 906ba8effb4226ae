// Where the files shipped with the program (fonts, logo, translation files) are found.
#pragma once
#include <filesystem>
#include <string_view>

namespace orvessa::i18n {

// The "resources" folder beside the program (or beside one of its parent folders, as in a build tree),
// else the one in the working folder when run from sources.
std::filesystem::path find_resource(std::string_view relative_path);

}  // namespace orvessa::i18n
