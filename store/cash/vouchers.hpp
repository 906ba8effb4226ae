// Financial vouchers: money received from a customer or paid to a supplier outside a sale or a purchase.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// Only for the `check` channel: the check the party hands over or receives.
struct VoucherCheck {
    std::string number;
    std::string bank_name;
    std::string due_date;  // YYYY-MM-DD; today when empty
};

struct VoucherRequest {
    int64_t party_id = 0;
    double amount = 0;  // its sign is ignored
    std::optional<int64_t> user_id;
    std::optional<int64_t> branch_id;
    std::optional<std::string> notes;
    std::string payment_channel = "cash";  // cash, bank, card, check; any other word is paid in cash
    std::optional<int64_t> bank_account_id;
    std::string currency_code = "ILS";
    double exchange_rate = 1.0;
    std::optional<std::string> reference_type;
    std::optional<int64_t> reference_id;
    VoucherCheck check;
};

// "RCV-YYYYMMDD-0001" for receipts, "PAY-..." for anything else; counted on this connection.
std::string generate_voucher_number(Database& db, const std::string& voucher_type);

// Each returns the voucher result map (ids, numbers, amounts, channel, party name).
Json create_receipt_voucher(Database& db, const VoucherRequest& request);
Json create_payment_voucher(Database& db, const VoucherRequest& request);

Json get_financial_vouchers(Database& db, const std::optional<std::string>& voucher_type,
                            const std::optional<std::string>& party_type, const std::optional<std::string>& start_date,
                            const std::optional<std::string>& end_date, std::optional<int64_t> limit);

}  // namespace orvessa
