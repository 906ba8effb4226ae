// The cash book: a running balance of money in and out, apart from the drawer and the ledger.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

struct CashBookRow {
    std::string transaction_type;  // "in", anything else is out
    double amount = 0;
    std::optional<std::string> description;
    std::optional<int64_t> user_id;
    std::optional<int64_t> branch_id;
    std::optional<std::string> reference_type;
    std::optional<int64_t> reference_id;
};

int64_t add_cash_transaction(Database& db, const CashBookRow& row);
Json get_cash_transactions(Database& db, const std::optional<std::string>& start_date,
                           const std::optional<std::string>& end_date);
double get_cash_balance(Database& db);

// Σ quantity × cost price over the lines of completed invoices created within the dates (inclusive).
double get_cogs_distributed(Database& db, const std::string& start_date, const std::string& end_date);

}  // namespace orvessa
