// The cash operations as the store exposes them: JSON in and out, typed calls inside.
#include "store/cash/cash_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/accounting/json_util.hpp"
#include "store/cash/cash_book.hpp"
#include "store/cash/expenses.hpp"
#include "store/cash/shifts.hpp"
#include "store/cash/vouchers.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa {

namespace {

std::vector<Param> voucher_params(const char* party) {
    return {party,
            "amount",
            "user_id",
            "branch_id",
            {"notes", nullptr},
            {"payment_channel", "cash"},
            {"bank_account_id", nullptr},
            {"currency_code", "ILS"},
            {"exchange_rate", 1.0},
            {"reference_type", nullptr},
            {"reference_id", nullptr},
            {"check_number", nullptr},
            {"check_bank_name", nullptr},
            {"check_due_date", nullptr}};
}

VoucherRequest voucher_request(const Args& a, const char* party) {
    VoucherRequest request;
    request.party_id = a.integer(party);
    request.amount = a.num("amount");
    request.user_id = a.acting_user_id("user_id");
    request.branch_id = a.opt_integer("branch_id");
    request.notes = a.opt_str("notes");
    request.payment_channel = a.str("payment_channel");
    request.bank_account_id = accounting::json_id(a["bank_account_id"]);
    request.currency_code = a.str("currency_code");
    request.exchange_rate = a.num("exchange_rate");
    request.reference_type = a.opt_str("reference_type");
    request.reference_id = a.opt_integer("reference_id");
    request.check = {a.str("check_number"), a.str("check_bank_name"), a.str("check_due_date")};
    return request;
}

Json closing_json(const ShiftClosing& closing) {
    return {{"success", true},
            {"expected_cash", closing.expected_cash},
            {"counted_cash", closing.counted_cash},
            {"difference", closing.difference},
            {"total_sales", closing.total_sales},
            {"total_returns", closing.total_returns}};
}

void register_drawer_and_shifts(OperationRegistry& r) {
    r.add({"get_drawer_transactions", {{"start_date", nullptr}, {"end_date", nullptr}}, Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json {
              return get_drawer_transactions(db, a.opt_str("start_date"), a.opt_str("end_date"));
          });
    r.add({"get_drawer_balance", {}, Access::needs("pos_access")},
          [](Database& db, const Args&) -> Json { return get_drawer_balance(db); });
    r.add({"get_active_shift", {"user_id"}, Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json { return get_active_shift(db, a.acting_user_id("user_id")); });
    r.add({"open_shift", {"user_id", "branch_id", "opening_cash"}, Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json {
              return open_shift(db, a.acting_user_id("user_id").value_or(0), a.opt_integer("branch_id"),
                                a.num("opening_cash"));
          });
    r.add({"get_shift_expected_cash", {"shift_id"}, Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json { return shift_expected_cash(db, a.integer("shift_id")); });
    r.add({"close_shift", {"shift_id", "final_cash", {"notes", nullptr}}, Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json {
              return closing_json(close_shift(db, a.integer("shift_id"), a.num("final_cash"), a.opt_str("notes")));
          });
}

void register_expenses_and_vouchers(OperationRegistry& r) {
    r.add({"create_expense",
           {"category", "amount", "description", "user_id", "branch_id", {"currency_code", "ILS"}, {"exchange_rate", 1.0},
            {"project_id", nullptr}},
           Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return create_expense(db, {a.str("category"), a.num("amount"), a.str("description"),
                                         a.acting_user_id("user_id"), a.opt_integer("branch_id"),
                                         a.str("currency_code"), a.num("exchange_rate"),
                                         accounting::json_id(a["project_id"])});
          });
    r.add({"create_receipt_voucher", voucher_params("customer_id"), Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return create_receipt_voucher(db, voucher_request(a, "customer_id"));
          });
    r.add({"create_payment_voucher", voucher_params("supplier_id"), Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return create_payment_voucher(db, voucher_request(a, "supplier_id"));
          });
    r.add({"generate_voucher_number", {"voucher_type"}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json { return generate_voucher_number(db, a.str("voucher_type")); });
    r.add({"get_financial_vouchers",
           {{"voucher_type", nullptr}, {"party_type", nullptr}, {"start_date", nullptr}, {"end_date", nullptr},
            {"limit", 500}},
           Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return get_financial_vouchers(db, a.opt_str("voucher_type"), a.opt_str("party_type"),
                                            a.opt_str("start_date"), a.opt_str("end_date"), a.opt_integer("limit"));
          });
}

void register_cash_book(OperationRegistry& r) {
    r.add({"add_cash_transaction",
           {"transaction_type", "amount", {"description", nullptr}, {"user_id", nullptr}, {"branch_id", nullptr},
            {"reference_type", nullptr}, {"reference_id", nullptr}},
           Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return add_cash_transaction(db, {a.str("transaction_type"), a.num("amount"), a.opt_str("description"),
                                               a.acting_user_id("user_id"), a.opt_integer("branch_id"),
                                               a.opt_str("reference_type"), a.opt_integer("reference_id")});
          });
    r.add({"get_cash_transactions", {{"start_date", nullptr}, {"end_date", nullptr}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return get_cash_transactions(db, a.opt_str("start_date"), a.opt_str("end_date"));
          });
    r.add({"get_cash_balance", {}, Access::needs("accounting_view")},
          [](Database& db, const Args&) -> Json { return get_cash_balance(db); });
    r.add({"get_cogs_distributed", {"start_date", "end_date"}, Access::needs("reports_view")},
          [](Database& db, const Args& a) -> Json {
              return get_cogs_distributed(db, a.str("start_date"), a.str("end_date"));
          });
}

}  // namespace

void register_cash_operations(OperationRegistry& registry) {
    register_drawer_and_shifts(registry);
    register_expenses_and_vouchers(registry);
    register_cash_book(registry);
}

}  // namespace orvessa
