// Gift cards and their transactions.
#include "store/parties/gift_cards_ledger.hpp"

#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/json_optional.hpp"
#include "store/core/money.hpp"
#include "store/core/number_text.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/transaction.hpp"

namespace orvessa {

using namespace commerce;

namespace {

// Text made only of blanks counts as missing and yields the fallback; any other text is returned
// untrimmed.
std::string notes_or(const std::optional<std::string>& notes, const char* fallback) {
    return notes && !trim_text(*notes).empty() ? *notes : std::string(fallback);
}

// Writes the history row for one change of balance. It opens no transaction of its own: callers
// run it inside theirs, so the card and its history are stored together or not at all. Callers
// pass a positive amount for redemptions too, so the direction is told by the type and by
// balance_after.
void insert_card_move(Connection& connection, int64_t card_id, const char* type, double amount, double balance_after,
                      const Json& reference_type, const std::optional<int64_t>& reference_id,
                      const std::optional<int64_t>& user_id, const std::string& notes) {
    Statement insert = connection.cached(
        "INSERT INTO gift_card_transactions (gift_card_id, transaction_type, amount, balance_after, reference_type, "
        "reference_id, user_id, notes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind_int(1, card_id).bind_text(2, type).bind_double(3, amount).bind_double(4, balance_after);
    insert.bind(5, reference_type).bind(6, optional_json(reference_id)).bind(7, optional_json(user_id));
    insert.bind_text(8, notes).bind_text(9, utc_timestamp());
    insert.run();
}

// The card row read inside the caller's write transaction, or the product's "not found" refusal.
Json locked_card(Connection& connection, const std::string& card_code) {
    // The code is trimmed just as it is when a card is issued, so surrounding blanks do not
    // prevent a match.
    auto card = connection.query_one("SELECT * FROM gift_cards WHERE card_code = ?", Json::array({trim_text(card_code)}));
    if (!card) throw UserError("not_found", "Gift card not found");
    return *card;
}

}  // namespace

// The card and its opening "issue" entry are written in one transaction, so the history starts
// with the full amount as the first balance.
int64_t issue_gift_card(Database& db, const GiftCardIssue& issue) {
    // Rounding comes before the test, so an amount such as 0.004 becomes 0.00 and is refused
    // instead of creating an empty card.
    double amount = round_money(issue.amount, 2);
    if (amount <= 0) throw UserError("invalid_amount", "Gift card amount must be greater than zero");
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection, Durability::Full);
    // original_amount and balance start equal; afterwards redeeming and topping up change the
    // balance alone. An empty currency is stored as ILS.
    connection.execute(
        "INSERT INTO gift_cards (card_code, customer_id, original_amount, balance, currency_code, status, expires_at, "
        "issued_by, issued_at, notes) VALUES (?, ?, ?, ?, ?, 'active', ?, ?, ?, ?)",
        Json::array({trim_text(issue.card_code), optional_json(issue.customer_id), amount, amount,
                     issue.currency_code.empty() ? "ILS" : issue.currency_code, optional_json(issue.expires_at),
                     optional_json(issue.issued_by), utc_timestamp(), optional_json(issue.notes)}));
    int64_t card_id = connection.last_insert_rowid();
    insert_card_move(connection, card_id, "issue", amount, amount, nullptr, std::nullopt, issue.issued_by,
                     notes_or(issue.notes, "Gift card issued"));
    tx.commit();
    return card_id;
}

// A plain lookup without a transaction: an unknown code gives null where redeeming and topping up
// throw, and a card is returned whatever its status.
Json get_gift_card(Database& db, const std::string& card_code) {
    auto card = db.get_connection().query_one("SELECT * FROM gift_cards WHERE card_code = ?",
                                              Json::array({trim_text(card_code)}));
    return card ? *card : Json(nullptr);
}

// The order matters: the amount is checked first, then the lock is taken, and only then is the
// card read, so the balance tested is the one deducted from. A refusal at any step leaves before
// the commit.
Json redeem_gift_card(Database& db, const GiftCardMove& move) {
    double amount = round_money(move.amount, 2);
    if (amount <= 0) throw UserError("invalid_amount", "Redeem amount must be greater than zero");
    Connection& connection = db.get_connection();
    // BEGIN IMMEDIATE: no other workstation can write between the balance check and the deduction.
    WriteTransaction tx(connection, Durability::Full);
    Json card = locked_card(connection, move.card_code);
    // A card spent down to zero is "redeemed" and is refused here too, until a top-up makes it
    // active again.
    if (as_text(card["status"]) != "active") throw UserError("gift_card_inactive", "Gift card is not active");
    double balance = row_number(card, "balance");
    // The tolerance lets a card pay its exact balance even if the stored number lies a tiny
    // fraction below the requested amount.
    if (balance + kMoneyTolerance < amount)
        throw UserError("insufficient_balance", "Insufficient gift card balance. balance=" + amount_text(balance) +
                        ", requested=" + amount_text(amount));
    // A balance of 50 less 20 leaves 30 and the card stays active; less 50 it leaves 0 and the
    // card becomes redeemed.
    double balance_after = round_money(balance - amount, 2);
    std::string status = balance_after <= kMoneyTolerance ? "redeemed" : "active";
    int64_t card_id = card["id"].get<int64_t>();
    // The guard repeats the check in the statement itself, so the deduction stands even without the lock.
    int64_t changed = connection.execute(
        "UPDATE gift_cards SET balance = ?, status = ? WHERE id = ? AND status = 'active' AND balance + ? >= ?",
        Json::array({balance_after, status, card_id, kMoneyTolerance, amount}));
    // No updated row means the guard no longer held. Throwing here keeps a history entry from
    // being written for a deduction that did not happen; the message quotes the balance read
    // earlier.
    if (changed != 1) throw UserError("insufficient_balance", "Insufficient gift card balance. balance=" + amount_text(balance) +
                                      ", requested=" + amount_text(amount));
    // Without a reference type the movement is recorded as belonging to a sale.
    insert_card_move(connection, card_id, "redeem", amount, balance_after,
                     move.reference_type.empty() ? Json("sale") : Json(move.reference_type), move.reference_id,
                     move.user_id, notes_or(move.notes, "Gift card redeemed"));
    tx.commit();
    return {{"card_id", card_id}, {"balance_after", balance_after}, {"status", status}};
}

// The new balance is computed here and written as a plain value, so reading the card inside the
// write transaction is what prevents a concurrent change from being lost.
Json topup_gift_card(Database& db, const GiftCardMove& move) {
    double amount = round_money(move.amount, 2);
    if (amount <= 0) throw UserError("invalid_amount", "Topup amount must be greater than zero");
    Connection& connection = db.get_connection();
    WriteTransaction tx(connection, Durability::Full);
    Json card = locked_card(connection, move.card_code);
    std::string status = as_text(card["status"]);
    // Redeemed cards are accepted because an emptied card can be filled again; any other status
    // besides active is refused.
    if (status != "active" && status != "redeemed") throw UserError("gift_card_inactive", "Gift card cannot be topped-up in current status");
    int64_t card_id = card["id"].get<int64_t>();
    // A redeemed card at 0 topped up by 25 ends at 25, and the update below turns it active in the
    // same statement.
    double balance_after = round_money(row_number(card, "balance") + amount, 2);
    connection.execute("UPDATE gift_cards SET balance = ?, status = 'active' WHERE id = ?",
                       Json::array({balance_after, card_id}));
    // A top-up carries no reference, so both reference columns are null and only the user is
    // recorded.
    insert_card_move(connection, card_id, "topup", amount, balance_after, nullptr, std::nullopt, move.user_id,
                     notes_or(move.notes, "Gift card topped up"));
    tx.commit();
    return {{"card_id", card_id}, {"balance_after", balance_after}};
}

}  // namespace orvessa
