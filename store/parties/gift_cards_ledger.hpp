// Prepaid gift cards: issue, look-up, redemption and top-up, each move written to the card's ledger.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

struct GiftCardIssue {
    std::string card_code;  // trimmed before use
    double amount = 0;
    std::optional<int64_t> customer_id;
    std::optional<std::string> expires_at;
    std::optional<int64_t> issued_by;
    std::optional<std::string> notes;
    std::string currency_code = "ILS";
};

struct GiftCardMove {
    std::string card_code;
    double amount = 0;
    std::string reference_type = "sale";  // redemption only
    std::optional<int64_t> reference_id;
    std::optional<int64_t> user_id;
    std::optional<std::string> notes;
};

int64_t issue_gift_card(Database& db, const GiftCardIssue& issue);
Json get_gift_card(Database& db, const std::string& card_code);  // null when unknown
// Returns card_id, balance_after, status. The balance is checked and lowered under the write lock,
// so two workstations redeeming the same card at once can never both spend the same balance.
Json redeem_gift_card(Database& db, const GiftCardMove& move);
Json topup_gift_card(Database& db, const GiftCardMove& move);  // card_id, balance_after

}  // namespace orvessa
