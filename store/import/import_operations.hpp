// Registration of the external data import, and its dispatcher by file extension.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

#include "store/core/json.hpp"

namespace orvessa {

class Database;
class OperationRegistry;

Json import_external_data_file(Database& db, const std::filesystem::path& path, std::optional<int64_t> user_id);
void register_import_operations(OperationRegistry& registry);

}  // namespace orvessa
