// Shared helpers of the benchmarks: scratch folders and bulk data.
#pragma once
#include <filesystem>
#include <string>

namespace orvessa::bench {

// A scratch folder under the temporary folder, removed at exit.
std::filesystem::path scratch_folder(const std::string& name);

}  // namespace orvessa::bench
