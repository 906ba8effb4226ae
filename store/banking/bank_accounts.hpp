// The shop's bank accounts, each mirrored by a ledger account, and their movements.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

struct BankAccountFields {
    std::string account_name;
    std::optional<int64_t> linked_account_id;
    std::optional<std::string> account_no;
    std::optional<std::string> iban;
    std::optional<std::string> swift_code;
    std::string account_kind = "current";
    std::string currency_code = "ILS";
    double opening_balance = 0;
    std::optional<std::string> notes;
    bool is_active = true;
};

struct BankMovement {
    int64_t bank_account_id = 0;
    std::string tx_date;  // today when empty
    std::string tx_type;
    double amount = 0;    // its absolute value is stored; the type gives the direction
    std::optional<std::string> reference_type;
    std::optional<int64_t> reference_id;
    std::optional<std::string> notes;
    std::optional<int64_t> user_id;
    std::optional<int64_t> branch_id;
    std::optional<int64_t> journal_entry_id;
    std::string currency_code = "ILS";
    double exchange_rate = 1.0;
};

// deposit, transfer_in and check_in raise the balance; every other type lowers it.
bool bank_movement_raises(const std::string& tx_type);

int64_t add_bank_account(Database& db, const BankAccountFields& fields);
// Without a current balance the stored one becomes opening + the account's movements, never the opening alone.
bool update_bank_account(Database& db, int64_t bank_account_id, const BankAccountFields& fields,
                         std::optional<double> current_balance);
Json get_bank_accounts(Database& db, bool active_only = true);
// Records the movement and moves the balance; posts no entry (the caller does).
int64_t add_bank_transaction(Database& db, const BankMovement& movement);
Json get_bank_transactions(Database& db, std::optional<int64_t> bank_account_id,
                           const std::optional<std::string>& date_from, const std::optional<std::string>& date_to,
                           int64_t limit = 300);

}  // namespace orvessa
