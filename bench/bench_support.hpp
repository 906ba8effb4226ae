// Shared helpers of the benchmarks: scratch folders and ratio reporting beside a bare baseline.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace orvessa::bench {

// A scratch folder under the temporary folder, removed at exit.
std::filesystem::path scratch_folder(const std::string& name);

// Runs every registered benchmark, then prints, for each pair (measured, baseline), the ratio of their
// real times per argument suffix ("BM_X/1" beside "BM_Bare/1"), or of the whole names when given in full.
int run_with_ratios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace orvessa::bench
