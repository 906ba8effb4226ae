// Resource lookup: the program's folder and its parents first, the working folder last.
#include "i18n/resource_path.hpp"

#include "store/core/paths.hpp"

namespace orvessa::i18n {

std::filesystem::path find_resource(std::string_view relative_path) {
    namespace fs = std::filesystem;
    const fs::path relative = fs::path("resources") / fs::path(relative_path);
    std::error_code error;
    fs::path folder = program_folder();
    const fs::path primary = folder / relative;
    // A build tree keeps the program one or two folders below the copied resources.
    for (int level = 0; level < 4 && !folder.empty(); ++level) {
        fs::path candidate = folder / relative;
        if (fs::exists(candidate, error)) return candidate;
        if (folder == folder.parent_path()) break;
        folder = folder.parent_path();
    }
    fs::path from_sources = fs::current_path(error) / relative;
    if (!error && fs::exists(from_sources, error)) return from_sources;
    return primary;
}

}  // namespace orvessa::i18n
