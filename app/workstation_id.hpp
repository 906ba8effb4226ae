// This workstation's stable identifier, used for device approval, the LAN server and language packs.
#pragma once
#include <filesystem>
#include <string>

namespace orvessa {

// Made once from random bytes and kept in the data folder, so it is identical across starts
// and derived from nothing secret. Format: "WS-" and 16 upper-case hexadecimal digits.
std::string workstation_id(const std::filesystem::path& data_folder);

}  // namespace orvessa
