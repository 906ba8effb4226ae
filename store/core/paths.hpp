// Where the store's files live: the data folder, the database file and the per-machine config.
#pragma once
#include <filesystem>
#include <functional>

#include "store/core/json.hpp"

namespace orvessa {

namespace fs = std::filesystem;

// "OrvesaPOS" under LOCALAPPDATA, or under the home folder when that is not set; created when missing.
fs::path data_folder();

// The default database file: custom_db_path from local_config.json when its folder exists,
// otherwise orvesa_pos.db in the data folder (seeded from the program's resources when shipped).
fs::path resolve_database_path(const fs::path& folder);

// Resolved once per process; the default path of every Database made without a path.
const fs::path& get_database_path();

// local_config.json: read whole (missing or broken reads as an empty object) and written whole,
// so that keys written by other writers survive.
Json read_local_config(const fs::path& folder);
void update_local_config(const fs::path& folder, const std::function<void(Json&)>& change, int indent = 2);

// Whether `path` lies on a network share (a UNC or smb:// / nfs:// path, or a folder mounted over NFS or SMB):
// several workstations on one SQLite file over a share corrupt it, so such a database path is refused.
bool is_network_location(const fs::path& path);

// The error log's folder: "OrvessaPOS/logs" under LOCALAPPDATA, or under the current folder when that is not set.
fs::path error_log_folder();

// The folder of the running program (for shipped resources).
fs::path program_folder();

}  // namespace orvessa
