// ExportEngine's formatting and resource members, forwarding to the shared helpers.
#include "devices/export/export_engine.hpp"

#include "devices/export/export_paths.hpp"
#include "devices/export/formatting.hpp"

namespace orvessa::devices {

// Gives ExportEngine's static formatting and path members their bodies, each a single call to the
// free function of the same name. The devices:: qualifier is needed: inside the class the plain
// name finds the member itself, and the call would recurse without end.
std::string ExportEngine::format_currency(std::optional<double> amount, std::optional<std::string> symbol) {
    return devices::format_currency(amount, std::move(symbol));
}

std::string ExportEngine::format_date(std::string_view text, std::string_view format_type) {
    return devices::format_date(text, format_type);
}

std::string ExportEngine::format_number(std::optional<double> number, int decimals) {
    return devices::format_number(number, decimals);
}

std::filesystem::path ExportEngine::get_resource_path(std::string_view relative_path) {
    return devices::get_resource_path(relative_path);
}

std::filesystem::path ExportEngine::get_logo_path() { return devices::get_logo_path(); }

}  // namespace orvessa::devices
