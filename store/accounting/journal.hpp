// The journal engine: the one door to the general ledger, its numbering and its readers.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// One line as posters hand it in; amounts may be negative (they are moved to the other side).
struct JournalLine {
    std::optional<int64_t> account_id;
    double debit = 0;
    double credit = 0;
    std::string description;
    std::optional<int64_t> account_branch_id;
    std::optional<int64_t> cost_center_id;
    std::optional<int64_t> project_id;
};

struct JournalEntryRequest {
    std::string entry_date;
    std::string description;
    std::vector<JournalLine> lines;
    std::optional<int64_t> user_id;
    std::optional<int64_t> branch_id;
    std::optional<std::string> reference_type;
    std::optional<int64_t> reference_id;
    bool skip_fiscal_validation = false;
};

struct PostedEntry {
    int64_t id = 0;
    std::string number;
};

// Validates, numbers and writes an entry and moves the accounts' running balances. Refusals are UserError.
PostedEntry create_journal_entry(Database& db, const JournalEntryRequest& request);

// "JE-YYYYMMDD-0001": one more than the entries already numbered today, counted on this connection.
std::string generate_entry_number(Database& db);

// Appends one closing line on the fallback account when debits and credits differ by more than 0.0001.
std::vector<JournalLine> balance_journal_lines(std::vector<JournalLine> lines, std::optional<int64_t> fallback_account_id,
                                               const std::string& description);

Json get_all_journal_entries(Database& db, const std::optional<std::string>& start_date,
                             const std::optional<std::string>& end_date);
Json get_journal_entry_lines(Database& db, int64_t entry_id);
Json get_comprehensive_journal_report(Database& db, const std::string& start_date, const std::string& end_date);

// Boundary conversions of line records.
std::vector<JournalLine> journal_lines_from_json(const Json& lines);
Json journal_lines_to_json(const std::vector<JournalLine>& lines);

}  // namespace orvessa
