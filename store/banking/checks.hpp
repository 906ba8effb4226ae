// The checks portfolio: incoming and outgoing checks recorded with the documents they pay.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace orvessa {

class Database;
class OperationRegistry;

void register_check_operations(OperationRegistry& registry);

struct CheckRecord {
    std::string check_number;
    std::string bank_name;
    std::optional<std::string> branch_name;
    double amount = 0;
    std::string due_date;
    std::string type = "incoming";
    std::string status = "pending";
    std::optional<std::string> drawer_name;
    std::optional<std::string> payee_name;
    std::optional<int64_t> customer_id;
    std::optional<int64_t> invoice_id;
    std::optional<int64_t> purchase_id;
    std::optional<std::string> notes;
    std::string currency_code = "ILS";
    double exchange_rate = 1.0;
};

// Writes the check inside the caller's open transaction, or commits it at once when called alone.
int64_t add_check(Database& db, const CheckRecord& check);

}  // namespace orvessa
