// The receipt printer of this workstation: named in its own local_config.json, never only by the shared store.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace orvessa::devices {

// `printer_name` of the folder's local_config.json, trimmed; nullopt when the file names none.
std::optional<std::string> read_workstation_printer(const std::filesystem::path& data_folder);

// The process-wide target of this workstation, installed at start-up (the desktop and orvessa-cli read their
// data folder's config). It wins over the store-wide `printer_name` setting.
void set_workstation_printer(std::optional<std::string> target);
std::optional<std::string> workstation_printer();

// The target a print uses: the workstation's own, else the store-wide setting, whose file or device targets
// are ignored (an older store may still hold one: every till would write where one user chose).
std::string effective_printer_target(const std::string& store_setting);

}  // namespace orvessa::devices
