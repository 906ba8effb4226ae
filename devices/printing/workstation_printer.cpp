// Which printer target a workstation prints to.
#include "devices/printing/workstation_printer.hpp"

#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>

#include "i18n/arabic_text.hpp"
#include "store/core/paths.hpp"
#include "store/core/settings_operations.hpp"

namespace orvessa::devices {

namespace {

std::mutex g_mutex;
std::optional<std::string> g_target;

}  // namespace

std::optional<std::string> read_workstation_printer(const std::filesystem::path& data_folder) {
    const Json config = read_local_config(data_folder);
    auto found = config.find("printer_name");
    if (found == config.end() || !found->is_string()) return std::nullopt;
    std::string target = i18n::trim(found->get<std::string>());
    if (target.empty()) return std::nullopt;
    return target;
}

void set_workstation_printer(std::optional<std::string> target) {
    std::lock_guard lock(g_mutex);
    g_target = std::move(target);
}

std::optional<std::string> workstation_printer() {
    std::lock_guard lock(g_mutex);
    return g_target;
}

std::string effective_printer_target(const std::string& store_setting) {
    if (std::optional<std::string> own = workstation_printer()) return *own;
    if (is_local_printer_target(store_setting)) {
        std::cerr << "Printing: the store-wide printer_name names a file or device; only this workstation's "
                     "local_config.json may do that. Using the default printer.\n";
        return {};
    }
    return store_setting;
}

}  // namespace orvessa::devices
