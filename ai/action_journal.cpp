// History and metrics of the assistant, kept in the settings table.
#include "ai/action_journal.hpp"

#include <sodium.h>

#include <nlohmann/json.hpp>

#include "store/core/clock.hpp"
#include "store/core/log.hpp"
#include "store/core/store.hpp"

namespace orvessa::ai {

namespace {

// Keeps two JSON documents in the settings table: a capped list of executed actions and a record
// of counters with a mean execution time. Every update reads the whole document, changes it in
// memory and writes it back whole through the two setting helpers. Those helpers absorb storage
// errors: a failed read yields an empty document and a failed write is logged. An action enters
// through append_history, and the id it returns is what mark_undone later looks for.
constexpr const char* kHistoryKey = "gemini_action_history_json";
constexpr const char* kMetricsKey = "gemini_metrics_json";
constexpr const char* kCounters[] = {"parsed_commands", "parse_errors", "executed_actions", "failed_actions",
                                     "auto_executed", "exec_samples"};

// `empty` is both the fallback and the expected type: an object stored where the history array
// belongs is rejected like malformed text. Parsing runs with exceptions off, so bad JSON comes
// back as a discarded value.
Json read_json_setting(Store& store, const char* key, const Json& empty) {
    try {
        std::string text = store.get_setting(key, std::string()).value_or("");
        Json value = Json::parse(text, nullptr, false);
        if (!value.is_discarded() && value.type() == empty.type()) return value;
    } catch (const std::exception&) {
    }
    return empty;
}

void write_json_setting(Store& store, const char* key, const Json& value) {
    try {
        store.set_setting(key, value.dump());
    } catch (const std::exception& error) {
        // The caller gets no sign of a failed write; the log entry is the only trace.
        log::debug("GEMINI_JOURNAL_WARN", error.what());
    }
}

std::string random_action_id() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    // Keeps the low four bits and forces the high ones to 4, so 0xC7 becomes 0x47. The next line
    // does the same for the variant: 0xFF becomes 0xBF, leaving 8, 9, a or b as the 17th digit.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // a version-4 UUID, as 32 hex digits
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    // Two digits for each of the 16 bytes plus the terminating null that sodium_bin2hex writes.
    char hex[33];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

}  // namespace

std::string iso_now() { return format_local(clock().now(), "%Y-%m-%dT%H:%M:%S"); }

Json read_history(Store& store) { return read_json_setting(store, kHistoryKey, Json::array()); }

void write_history(Store& store, const Json& entries) {
    Json kept = entries;
    // Drops from the front, where the oldest entries are: with 43 entries the first 3 go. The size
    // test must come first, or end() minus 40 would point before the start of a shorter list.
    if (kept.size() > kHistoryEntries) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(kHistoryEntries));
    write_json_setting(store, kHistoryKey, kept);
}

std::string append_history(Store& store, const std::string& action, const Json& args, const Json& result,
                           bool reversible, int64_t user_id) {
    std::string id = random_action_id();
    Json entries = read_history(store);
    entries.push_back(Json{{"action_id", id},     {"action", action},         {"args", args},
                           {"result", result},    {"reversible", reversible}, {"created_at", iso_now()},
                           {"user_id", user_id},  {"undone", false}});
    write_history(store, entries);
    return id;
}

bool mark_undone(Store& store, const std::string& action_id) {
    Json entries = read_history(store);
    // Iterates by reference so the flag lands in `entries` before it is written back. Non-objects
    // are skipped because value() throws on them.
    for (Json& entry : entries)
        if (entry.is_object() && entry.value("action_id", "") == action_id) {
            entry["undone"] = true;
            write_history(store, entries);
            return true;
        }
    return false;
}

void count_metric(Store& store, const std::string& counter, int64_t by) {
    Json metrics = read_json_setting(store, kMetricsKey, Json::object());
    // A missing or non-numeric counter starts again from 0.
    int64_t now = metrics.contains(counter) && metrics[counter].is_number() ? metrics[counter].get<int64_t>() : 0;
    metrics[counter] = now + by;
    metrics["updated_at"] = iso_now();
    write_json_setting(store, kMetricsKey, metrics);
}

void record_execution_time(Store& store, double milliseconds) {
    Json metrics = read_json_setting(store, kMetricsKey, Json::object());
    int64_t samples = metrics.contains("exec_samples") && metrics["exec_samples"].is_number() ? metrics["exec_samples"].get<int64_t>() : 0;
    double mean = metrics.contains("avg_exec_ms") && metrics["avg_exec_ms"].is_number() ? metrics["avg_exec_ms"].get<double>() : 0;
    metrics["exec_samples"] = samples + 1;
    // Weights the old mean by its sample count: a mean of 100 over 4 samples and a new 200 give
    // (400 + 200) / 5 = 120. Count and mean go out in the same write, so they stay in step.
    metrics["avg_exec_ms"] = (mean * static_cast<double>(samples) + milliseconds) / static_cast<double>(samples + 1);
    metrics["updated_at"] = iso_now();
    write_json_setting(store, kMetricsKey, metrics);
}

Json metrics_snapshot(Store& store) {
    Json metrics = read_json_setting(store, kMetricsKey, Json::object());
    // Gaps are filled in the returned copy only; nothing is written back.
    for (const char* counter : kCounters)
        if (!metrics.contains(counter) || !metrics[counter].is_number()) metrics[counter] = 0;
    if (!metrics.contains("avg_exec_ms") || !metrics["avg_exec_ms"].is_number()) metrics["avg_exec_ms"] = 0.0;
    return metrics;
}

}  // namespace orvessa::ai
