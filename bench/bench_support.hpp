// Shared helpers of the benchmarks: scratch folders and ratio reporting beside a bare baseline.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct sqlite3_stmt;

namespace orvessa {
class Database;
struct Actor;
}  // namespace orvessa

namespace orvessa::bench {

// The administrator of a benchmark store, as the screens call the store's door.
Actor administrator(Database& db);

// Steps a prepared statement through all its rows, reading every cell once, and resets it; returns the rows.
size_t read_all_rows(sqlite3_stmt* statement);

// A scratch folder under the temporary folder, removed at exit.
std::filesystem::path scratch_folder(const std::string& name);

// Runs every registered benchmark, then prints, for each pair (measured, baseline), the ratio of their
// real times per argument suffix ("BM_X/1" beside "BM_Bare/1"), or of the whole names when given in full.
int run_with_ratios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace orvessa::bench
