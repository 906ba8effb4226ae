// Receipt and payment vouchers: the party's ledger, the drawer or the bank or a check, and the entry, in one
// transaction. One description of each side keeps the two vouchers from drifting apart.
#include "store/cash/vouchers.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "store/accounting/account_mappings.hpp"
#include "store/banking/checks.hpp"
#include "store/cash/drawer_transactions.hpp"
#include "store/accounting/journal.hpp"
#include "store/core/row_values.hpp"
#include "store/controls/live_audit.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/document_numbers.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"
#include "store/parties/party_ledger.hpp"

namespace orvessa {


namespace {

struct VoucherSide {
    const char* voucher_type;
    const char* party_type;
    const char* party_table;
    bool money_in;  // a receipt brings money in; a payment takes it out
    const char* amount_error;
    const char* party_missing_ar;
    const char* party_missing_en;
    const char* counter_key;
    const char* accounts_error;
    const char* title;             // "سند قبض" / "سند صرف"
    const char* reference_type;
    const char* drawer_type;
    const char* target_line;       // followed by the voucher number
    const char* counter_line;      // followed by the party's name
    const char* bank_type;
    const char* card_type;
    const char* check_type;
    const char* check_key;
};

const VoucherSide kReceipt{"receipt", "customer", "customers", true,
                           "Receipt voucher amount must be greater than zero", "العميل غير موجود",
                           "The customer does not exist", "pos_credit",
                           "تعذر تحديد حسابات سند القبض (الصندوق/البنك أو الذمم المدينة)", "سند قبض",
                           "receipt_voucher", "deposit", "تحصيل بموجب ", "تخفيض ذمة عميل ", "deposit",
                           "transfer_in", "incoming", "pos_checks"};

const VoucherSide kPayment{"payment", "supplier", "suppliers", false,
                           "Payment voucher amount must be greater than zero", "المورد غير موجود",
                           "The supplier does not exist", "purchase_accounts_payable",
                           "تعذر تحديد حسابات سند الصرف (الصندوق/البنك أو الذمم الدائنة)", "سند صرف",
                           "payment_voucher", "expense", "دفع بموجب ", "تخفيض ذمة مورد ", "withdrawal",
                           "transfer_out", "outgoing", "purchase_checks"};

struct BankAccount {
    int64_t id = 0;
    std::string name;
    std::optional<int64_t> linked_account_id;
};

std::optional<BankAccount> active_bank_account(Connection& connection, std::optional<int64_t> id) {
    if (!id) return std::nullopt;
    auto row = connection.query_one(
        "SELECT id, account_name, linked_account_id FROM bank_accounts WHERE id = ? AND COALESCE(is_active, 1) = 1",
        Json::array({*id}));
    if (!row) return std::nullopt;
    return BankAccount{(*row)["id"].get<int64_t>(), json_text((*row)["account_name"]),
                       json_id((*row)["linked_account_id"])};
}

// The bank's own movement; its balance moves by the signed amount, as every bank movement's does.
int64_t record_bank_movement(Connection& connection, const BankAccount& account, const char* type, bool raises,
                             double amount, const VoucherRequest& request, int64_t entry_id, const Json& notes) {
    connection.execute(
        "INSERT INTO bank_transactions (bank_account_id, tx_date, tx_type, amount, reference_type, journal_entry_id, "
        "user_id, branch_id, currency_code, exchange_rate, notes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        Json::array({account.id, today(), type, amount, raises ? "receipt_voucher" : "payment_voucher", entry_id,
                     opt_json(request.user_id), opt_json(request.branch_id), request.currency_code,
                     request.exchange_rate, notes, utc_timestamp()}));
    int64_t id = connection.last_insert_rowid();
    connection.execute("UPDATE bank_accounts SET current_balance = ROUND(COALESCE(current_balance, 0) + ?, 2) WHERE id = ?",
                       Json::array({raises ? amount : -amount, account.id}));
    return id;
}

int64_t record_voucher_check(Database& db, const VoucherSide& side, const VoucherRequest& request, double amount,
                             const std::string& party_name, const std::string& notes) {
    CheckRecord check;
    check.check_number = request.check.number;
    check.bank_name = request.check.bank_name;
    check.amount = amount;
    check.due_date = request.check.due_date.empty() ? today() : request.check.due_date;
    check.type = side.check_type;
    if (side.money_in) {
        check.drawer_name = party_name;
        check.customer_id = request.party_id;
    } else {
        check.payee_name = party_name;
    }
    check.notes = notes;
    check.currency_code = request.currency_code;
    check.exchange_rate = request.exchange_rate;
    return add_check(db, check);
}

void require_check_details(const VoucherRequest& request) {
    if (trim_text(request.check.number).empty() || trim_text(request.check.bank_name).empty())
        throw UserError("check_details_required", "يرجى إدخال رقم الشيك واسم البنك",
                        "Please enter the check number and the bank name");
    if (!request.check.due_date.empty() && !is_calendar_date(request.check.due_date))
        throw UserError("invalid_date", "تاريخ استحقاق الشيك غير صالح (الصيغة YYYY-MM-DD)",
                        "The check's due date is not valid (YYYY-MM-DD)");
}

Json create_voucher(Database& db, const VoucherSide& side, const VoucherRequest& given) {
    VoucherRequest request = given;
    Connection& connection = db.get_connection();
    double amount = std::fabs(request.amount);
    if (!std::isfinite(amount)) throw invalid_number_error();
    if (money_equal(amount, 0)) throw UserError("invalid_amount", side.amount_error, side.amount_error);
    auto party = connection.query_one(std::string("SELECT name FROM ") + side.party_table + " WHERE id = ?",
                                      Json::array({request.party_id}));
    if (!party) throw UserError("party_not_found", side.party_missing_ar, side.party_missing_en);
    std::string party_name = json_text((*party)["name"]);

    std::string channel = ascii_lower(trim_text(request.payment_channel));
    if (channel.empty()) channel = "cash";
    if (!(request.exchange_rate > 0)) request.exchange_rate = 1.0;
    if (request.currency_code.empty()) request.currency_code = "ILS";
    double base = round_money(amount * request.exchange_rate);
    if (channel == "check") require_check_details(request);

    bool through_bank = channel == "bank" || channel == "card";
    std::optional<BankAccount> bank = through_bank ? active_bank_account(connection, request.bank_account_id) : std::nullopt;
    std::optional<int64_t> target;
    if (through_bank) {
        target = bank && bank->linked_account_id ? bank->linked_account_id : get_mapping_account_id(db, "pos_bank");
    } else if (channel == "check") {
        target = get_mapping_account_id(db, side.check_key);
    } else {
        target = get_mapping_account_id(db, "pos_cash");
    }
    std::optional<int64_t> counter = get_mapping_account_id(db, side.counter_key);
    if (!target || !counter) throw UserError("voucher_accounts_missing", side.accounts_error);

    WriteTransaction transaction(connection, Durability::Full);
    // Drawn under the write lock: a second workstation waits here and then counts this voucher too.
    std::string number = generate_voucher_number(db, side.voucher_type);
    std::string notes = request.notes && !trim_text(*request.notes).empty()
                            ? *request.notes
                            : std::string(side.title) + " " + number;

    PartyTransaction ledger;
    ledger.party_id = request.party_id;
    ledger.transaction_type = "payment";
    ledger.amount = amount;
    ledger.reference_type = request.reference_type ? Json(*request.reference_type) : Json(side.reference_type);
    ledger.reference_id = opt_json(request.reference_id);
    ledger.notes = notes;
    ledger.user_id = opt_json(request.user_id);
    ledger.currency_code = request.currency_code;
    ledger.exchange_rate = request.exchange_rate;
    if (side.money_in) {
        add_customer_transaction(db, ledger);
    } else {
        add_supplier_transaction(db, ledger);
    }

    if (channel == "cash")
        add_drawer_transaction(db, {.user_id = request.user_id,
                                    .branch_id = request.branch_id,
                                    .type = side.drawer_type,
                                    .amount = side.money_in ? amount : -amount,
                                    .reference_type = std::string(side.reference_type),
                                    .notes = notes,
                                    .currency_code = request.currency_code,
                                    .exchange_rate = request.exchange_rate});

    JournalEntryRequest entry;
    entry.entry_date = today();
    entry.description = std::string(side.title) + " " + number + " - " + party_name;
    JournalLine target_line{target, 0, 0, side.target_line + number};
    JournalLine counter_line{counter, 0, 0, side.counter_line + party_name};
    (side.money_in ? target_line.debit : target_line.credit) = base;
    (side.money_in ? counter_line.credit : counter_line.debit) = base;
    entry.lines = side.money_in ? std::vector<JournalLine>{target_line, counter_line}
                                : std::vector<JournalLine>{counter_line, target_line};
    entry.user_id = request.user_id;
    entry.branch_id = request.branch_id;
    entry.reference_type = side.reference_type;
    PostedEntry posted = create_journal_entry(db, entry);

    Json bank_transaction_id = nullptr;
    if (through_bank && bank)
        bank_transaction_id = record_bank_movement(connection, *bank, channel == "bank" ? side.bank_type : side.card_type,
                                                   side.money_in, amount, request, posted.id, notes);
    Json check_id = nullptr;
    if (channel == "check") check_id = record_voucher_check(db, side, request, amount, party_name, notes);

    connection.execute(
        "INSERT INTO financial_vouchers (voucher_number, voucher_type, party_type, party_id, amount, payment_channel, "
        "bank_account_id, currency_code, exchange_rate, reference_type, reference_id, journal_entry_id, user_id, "
        "branch_id, notes, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        Json::array({number, side.voucher_type, side.party_type, request.party_id, amount, channel,
                     opt_json(request.bank_account_id), request.currency_code, request.exchange_rate,
                     opt_json(request.reference_type), opt_json(request.reference_id), posted.id,
                     opt_json(request.user_id), opt_json(request.branch_id), notes, utc_timestamp()}));
    int64_t voucher_id = connection.last_insert_rowid();
    commit_money_document(db, transaction, std::string(side.reference_type) + ":" + std::to_string(voucher_id),
                          side.reference_type);

    return {{"voucher_id", voucher_id},
            {"voucher_number", number},
            {"journal_entry_id", posted.id},
            {"journal_entry_number", posted.number},
            {"bank_transaction_id", bank_transaction_id},
            {"check_id", check_id},
            {"amount", amount},
            {"amount_base", base},
            {"currency_code", request.currency_code},
            {"exchange_rate", request.exchange_rate},
            {"payment_channel", channel},
            {"bank_account_name", through_bank && bank ? Json(bank->name) : Json(nullptr)},
            {"created_at", today()},
            {"notes", notes},
            {"party_name", party_name}};
}

}  // namespace

std::string generate_voucher_number(Database& db, const std::string& voucher_type) {
    const char* prefix = ascii_lower(trim_text(voucher_type)) == "receipt" ? "RCV-" : "PAY-";
    return next_day_number(db.get_connection(), prefix, "financial_vouchers", "voucher_number");
}

Json create_receipt_voucher(Database& db, const VoucherRequest& request) { return create_voucher(db, kReceipt, request); }

Json create_payment_voucher(Database& db, const VoucherRequest& request) { return create_voucher(db, kPayment, request); }

Json get_financial_vouchers(Database& db, const std::optional<std::string>& voucher_type,
                            const std::optional<std::string>& party_type, const std::optional<std::string>& start_date,
                            const std::optional<std::string>& end_date, std::optional<int64_t> limit) {
    std::string sql =
        "SELECT v.*, c.name AS customer_name, s.name AS supplier_name, b.account_name AS bank_account_name, "
        "e.entry_number AS journal_entry_number, COALESCE(c.name, s.name, '') AS party_name "
        "FROM financial_vouchers v "
        "LEFT JOIN customers c ON v.party_type = 'customer' AND c.id = v.party_id "
        "LEFT JOIN suppliers s ON v.party_type = 'supplier' AND s.id = v.party_id "
        "LEFT JOIN bank_accounts b ON b.id = v.bank_account_id "
        "LEFT JOIN journal_entries e ON e.id = v.journal_entry_id WHERE 1 = 1";
    Json params = Json::array();
    if (voucher_type && !trim_text(*voucher_type).empty()) {
        sql += " AND v.voucher_type = ?";
        params.push_back(ascii_lower(trim_text(*voucher_type)));
    }
    if (party_type && !trim_text(*party_type).empty()) {
        sql += " AND v.party_type = ?";
        params.push_back(ascii_lower(trim_text(*party_type)));
    }
    if (start_date && !start_date->empty()) {
        sql += " AND date(v.created_at, 'localtime') >= ?";
        params.push_back(start_date->substr(0, 10));
    }
    if (end_date && !end_date->empty()) {
        sql += " AND date(v.created_at, 'localtime') <= ?";
        params.push_back(end_date->substr(0, 10));
    }
    sql += " ORDER BY v.id DESC";
    if (limit && *limit > 0) {
        sql += " LIMIT ?";
        params.push_back(*limit);
    }
    return db.get_connection().query(sql, params);
}

}  // namespace orvessa
