#include "store/banking/banking_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/accounting/json_util.hpp"
#include "store/banking/bank_accounts.hpp"
#include "store/banking/bank_reconciliation.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa {

using namespace accounting;

namespace {

const std::vector<Param> kAccountFields = {"account_name",         "linked_account_id",       {"account_no", nullptr},
                                          {"iban", nullptr},       {"swift_code", nullptr},   {"account_kind", "current"},
                                          {"currency_code", "ILS"}, {"opening_balance", 0},   {"notes", nullptr},
                                          {"is_active", 1}};

BankAccountFields account_fields(const Args& a) {
    BankAccountFields f;
    f.account_name = a.str("account_name");
    f.linked_account_id = json_id(a["linked_account_id"]);
    f.account_no = a.opt_str("account_no");
    f.iban = a.opt_str("iban");
    f.swift_code = a.opt_str("swift_code");
    f.account_kind = a.opt_str("account_kind").value_or("current");
    f.currency_code = a.opt_str("currency_code").value_or("ILS");
    f.opening_balance = a.num("opening_balance");
    f.notes = a.opt_str("notes");
    f.is_active = a.flag("is_active");
    return f;
}


void register_accounts(OperationRegistry& r) {
    r.add({"add_bank_account", kAccountFields, Access::needs("banks_manage")},
          [](Database& db, const Args& a) -> Json { return add_bank_account(db, account_fields(a)); });
    std::vector<Param> update = {"bank_account_id"};
    update.insert(update.end(), kAccountFields.begin(), kAccountFields.end());
    update.push_back({"current_balance", nullptr});
    r.add({"update_bank_account", update, Access::needs("banks_manage")}, [](Database& db, const Args& a) -> Json {
        std::optional<double> current;
        if (!a.is_null("current_balance")) current = a.num("current_balance");
        return update_bank_account(db, a.integer("bank_account_id"), account_fields(a), current);
    });
    r.add({"get_bank_accounts", {{"active_only", true}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json { return get_bank_accounts(db, a.flag("active_only")); });
    r.add({"add_bank_transaction",
           {"bank_account_id", "date", "tx_type", "amount", {"reference_type", nullptr}, {"reference_id", nullptr},
            {"notes", nullptr}, {"user_id", nullptr}, {"branch_id", nullptr}, {"journal_entry_id", nullptr},
            {"currency_code", "ILS"}, {"exchange_rate", 1.0}, {"commit", true}},
           Access::needs("banks_manage")},
          [](Database& db, const Args& a) -> Json {
              BankMovement m;
              m.bank_account_id = a.integer("bank_account_id");
              m.tx_date = a.str("date");
              m.tx_type = a.str("tx_type");
              m.amount = a.num("amount");
              m.reference_type = a.opt_str("reference_type");
              m.reference_id = json_id(a["reference_id"]);
              m.notes = a.opt_str("notes");
              m.user_id = json_id(a.acting_user("user_id"));
              m.branch_id = json_id(a["branch_id"]);
              m.journal_entry_id = json_id(a["journal_entry_id"]);
              m.currency_code = a.opt_str("currency_code").value_or("ILS");
              m.exchange_rate = a.num("exchange_rate");
              return add_bank_transaction(db, m);
          });
    r.add({"get_bank_transactions",
           {{"bank_account_id", nullptr}, {"date_from", nullptr}, {"date_to", nullptr}, {"limit", 300}},
           Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return get_bank_transactions(db, json_id(a["bank_account_id"]), a.opt_str("date_from"),
                                           a.opt_str("date_to"), a.integer("limit"));
          });
}

void register_reconciliation(OperationRegistry& r) {
    const Access access = Access::needs("bank_reconciliation_manage");
    r.add({"start_bank_reconciliation",
           {"account_id", "statement_date", "opening_balance", "statement_closing_balance", {"created_by", nullptr},
            {"notes", nullptr}},
           access},
          [](Database& db, const Args& a) -> Json {
              return start_bank_reconciliation(db, a.integer("account_id"), a.str("statement_date"),
                                               a.num("opening_balance"), a.num("statement_closing_balance"),
                                               json_id(a.acting_user("created_by")), a.opt_str("notes"));
          });
    r.add({"get_bank_reconciliation_sessions", {{"account_id", nullptr}, {"limit", 50}}, access},
          [](Database& db, const Args& a) -> Json {
              return get_bank_reconciliation_sessions(db, json_id(a["account_id"]), a.integer("limit"));
          });
    r.add({"get_bank_reconciliation_lines", {"session_id"}, access},
          [](Database& db, const Args& a) -> Json { return get_bank_reconciliation_lines(db, a.integer("session_id")); });
    r.add({"add_bank_reconciliation_line",
           {"session_id", "date", "description", "amount", {"line_type", "statement_only"},
            {"matched_journal_line_id", nullptr}, {"cleared", false}},
           access},
          [](Database& db, const Args& a) -> Json {
              int64_t id = add_bank_reconciliation_line(db, a.integer("session_id"), a.str("date"),
                                                        a.str("description"), a.num("amount"));
              // A line may arrive already matched (an import that knows its journal line).
              if (auto journal_line = json_id(a["matched_journal_line_id"]); journal_line && a.flag("cleared"))
                  match_bank_reconciliation_line(db, id, *journal_line);
              return id;
          });
    r.add({"get_bank_reconciliation_candidate_entries",
           {"account_id", {"start_date", nullptr}, {"end_date", nullptr}, {"limit", 200}}, access},
          [](Database& db, const Args& a) -> Json {
              return get_bank_reconciliation_candidate_entries(db, a.integer("account_id"), a.opt_str("start_date"),
                                                               a.opt_str("end_date"), a.integer("limit"));
          });
    r.add({"match_bank_reconciliation_line", {"line_id", "journal_line_id"}, access},
          [](Database& db, const Args& a) -> Json {
              return match_bank_reconciliation_line(db, a.integer("line_id"), a.integer("journal_line_id"));
          });
    r.add({"unmatch_bank_reconciliation_line", {"line_id"}, access},
          [](Database& db, const Args& a) -> Json { return unmatch_bank_reconciliation_line(db, a.integer("line_id")); });
    r.add({"auto_match_bank_reconciliation_lines", {"session_id", {"max_date_gap_days", 3}}, access},
          [](Database& db, const Args& a) -> Json {
              return auto_match_bank_reconciliation_lines(db, a.integer("session_id"),
                                                          static_cast<int>(a.integer("max_date_gap_days")));
          });
    r.add({"recalculate_bank_reconciliation_session", {"session_id"}, access},
          [](Database& db, const Args& a) -> Json {
              return recalculate_bank_reconciliation_session(db, a.integer("session_id"));
          });
    r.add({"finalize_bank_reconciliation", {"session_id", {"user_id", nullptr}, {"approval_token", nullptr}}, access},
          [](Database& db, const Args& a) -> Json {
              return finalize_bank_reconciliation(db, a.integer("session_id"), json_id(a.acting_user("user_id")),
                                                  a.opt_str("approval_token"));
          });
}

}  // namespace

void register_banking_operations(OperationRegistry& registry) {
    register_accounts(registry);
    register_reconciliation(registry);
}

}  // namespace orvessa
