// Operation handlers of the party module: JSON in, typed calls, JSON out.
#include "store/parties/party_operations.hpp"

#include <nlohmann/json.hpp>

#include "store/parties/gift_cards_ledger.hpp"
#include "store/parties/loyalty_points.hpp"
#include "store/schema/named_fields.hpp"
#include "store/parties/party_ledger.hpp"
#include "store/parties/party_records.hpp"
#include "store/parties/party_repairs.hpp"
#include "store/parties/party_reports.hpp"
#include "store/parties/party_statements.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"

namespace orvessa {

namespace {


PartyTransaction party_transaction(const Args& a, const char* id_name) {
    PartyTransaction t;
    t.party_id = a.integer(id_name);
    t.transaction_type = a.str("transaction_type");
    t.amount = a.num("amount");
    t.reference_type = a["reference_type"];
    t.reference_id = a["reference_id"];
    t.notes = a["notes"];
    t.user_id = a.acting_user("user_id");
    t.currency_code = a.str("currency_code");
    t.exchange_rate = a.num("exchange_rate");
    t.project_id = a["project_id"];
    return t;
}

std::vector<Param> transaction_params(const char* id_name) {
    return {id_name,           "transaction_type",    "amount",          {"reference_type", nullptr},
            {"reference_id", nullptr}, {"notes", nullptr}, {"user_id", nullptr}, {"currency_code", "ILS"},
            {"exchange_rate", 1.0},    {"project_id", nullptr}, {"commit", true}};
}

std::vector<Param> with_columns(std::vector<Param> params, const std::string& table) {
    for (Param& param : commerce::column_params(table, party_columns_not_settable())) params.push_back(std::move(param));
    return params;
}

void register_records(OperationRegistry& r) {
    r.add({"get_all_customers", {}, Access::needs("customers_view")}, [](Database& db, const Args&) -> Json { return get_all_customers(db); });
    r.add({"get_customers_for_list", {"search_text", {"limit", 150}, {"offset", 0}}, Access::needs("customers_view")},
          [](Database& db, const Args& a) -> Json {
              return get_customers_for_list(db, a.str("search_text"), a.integer("limit"), a.integer("offset"));
          });
    r.add({"get_customer_by_id", {"customer_id"}, Access::needs("customers_view")},
          [](Database& db, const Args& a) -> Json { return get_customer_by_id(db, a.integer("customer_id")); });
    r.add({"add_customer",
          {"name", {"phone", nullptr}, {"address", nullptr}, {"customer_type", "retail"}, {"credit_limit", 0},
           {"preferred_currency", "ILS"}}, Access::needs("customers_manage")},
          [](Database& db, const Args& a) -> Json {
              return add_customer(db, {a.str("name"), a.opt_str("phone"), a.opt_str("address"), a.str("customer_type"),
                                       a.num("credit_limit"), a.str("preferred_currency")});
          });
    r.add({"update_customer", with_columns({"customer_id"}, "customers"), Access::needs("customers_manage")}, [](Database& db, const Args& a) -> Json {
        update_customer(db, a.integer("customer_id"), commerce::given_columns(a, "customers", party_columns_not_settable()));
        return nullptr;
    });

    r.add({"get_all_suppliers", {}, Access::needs("suppliers_view")}, [](Database& db, const Args&) -> Json { return get_all_suppliers(db); });
    r.add({"get_suppliers_for_list", {"search_text", {"limit", 150}, {"offset", 0}}, Access::needs("suppliers_view")},
          [](Database& db, const Args& a) -> Json {
              return get_suppliers_for_list(db, a.str("search_text"), a.integer("limit"), a.integer("offset"));
          });
    r.add({"get_supplier_by_id", {"supplier_id"}, Access::needs("suppliers_view")},
          [](Database& db, const Args& a) -> Json { return get_supplier_by_id(db, a.integer("supplier_id")); });
    r.add({"add_supplier", {"name", {"phone", nullptr}, {"address", nullptr}}, Access::needs("suppliers_manage")}, [](Database& db, const Args& a) -> Json {
        return add_supplier(db, a.str("name"), a.opt_str("phone"), a.opt_str("address"));
    });
    r.add({"update_supplier", with_columns({"supplier_id"}, "suppliers"), Access::needs("suppliers_manage")}, [](Database& db, const Args& a) -> Json {
        update_supplier(db, a.integer("supplier_id"), commerce::given_columns(a, "suppliers", party_columns_not_settable()));
        return nullptr;
    });
}

void register_ledgers(OperationRegistry& r) {
    r.add({"add_customer_transaction", transaction_params("customer_id"), Access::needs("customers_manage")}, [](Database& db, const Args& a) -> Json {
        return add_customer_transaction(db, party_transaction(a, "customer_id"));
    });
    r.add({"add_supplier_transaction", transaction_params("supplier_id"), Access::needs("suppliers_manage")}, [](Database& db, const Args& a) -> Json {
        return add_supplier_transaction(db, party_transaction(a, "supplier_id"));
    });
    r.add({"get_customer_activity", {"customer_id", {"start_date", nullptr}, {"end_date", nullptr}}, Access::needs("customers_view")},
          [](Database& db, const Args& a) -> Json {
              return get_customer_activity(db, a.integer("customer_id"), a.opt_str("start_date"),
                                           a.opt_str("end_date"));
          });
    r.add({"get_supplier_activity", {"supplier_id", {"start_date", nullptr}, {"end_date", nullptr}}, Access::needs("suppliers_view")},
          [](Database& db, const Args& a) -> Json {
              return get_supplier_activity(db, a.integer("supplier_id"), a.opt_str("start_date"),
                                           a.opt_str("end_date"));
          });
}

void register_reports(OperationRegistry& r) {
    r.add({"get_customer_statement_report", {"customer_id", {"start_date", nullptr}, {"end_date", nullptr}}, Access::needs("customers_view")},
          [](Database& db, const Args& a) -> Json {
              return get_customer_statement_report(db, a.integer("customer_id"), a.opt_str("start_date"),
                                                   a.opt_str("end_date"));
          });
    r.add({"get_supplier_statement_report", {"supplier_id", {"start_date", nullptr}, {"end_date", nullptr}}, Access::needs("suppliers_view")},
          [](Database& db, const Args& a) -> Json {
              return get_supplier_statement_report(db, a.integer("supplier_id"), a.opt_str("start_date"),
                                                   a.opt_str("end_date"));
          });
    r.add({"get_account_statement_report", {"account_id", {"start_date", nullptr}, {"end_date", nullptr}}, Access::needs("accounting_view")},
          [](Database& db, const Args& a) -> Json {
              return get_account_statement_report(db, a.integer("account_id"), a.opt_str("start_date"),
                                                  a.opt_str("end_date"));
          });
    r.add({"get_customer_aging_report", {{"as_of_date", nullptr}, {"limit", 2000}}, Access::needs("customers_view"), Memo{20, kReportingCaches}},
          [](Database& db, const Args& a) -> Json {
              return get_customer_aging_report(db, a.str("as_of_date"), a.integer("limit"));
          });
    r.add({"get_supplier_aging_report", {{"as_of_date", nullptr}, {"limit", 2000}}, Access::needs("suppliers_view"), Memo{20, kReportingCaches}},
          [](Database& db, const Args& a) -> Json {
              return get_supplier_aging_report(db, a.str("as_of_date"), a.integer("limit"));
          });
    r.add({"get_customers_balance_report", {{"limit", 2000}}, Access::needs("customers_view")},
          [](Database& db, const Args& a) -> Json { return get_customers_balance_report(db, a.integer("limit")); });
    r.add({"get_suppliers_balance_report", {{"limit", 2000}}, Access::needs("suppliers_view")},
          [](Database& db, const Args& a) -> Json { return get_suppliers_balance_report(db, a.integer("limit")); });
    r.add({"get_total_receivables", {}, Access::needs("customers_view"), Memo{20, kReportingCaches}}, [](Database& db, const Args&) -> Json { return get_total_receivables(db); });
    r.add({"get_total_payables", {}, Access::needs("suppliers_view"), Memo{20, kReportingCaches}}, [](Database& db, const Args&) -> Json { return get_total_payables(db); });
    r.add({"get_marketing_audience", {{"filter_type", "all"}}, Access::needs("customers_view")},
          [](Database& db, const Args& a) -> Json { return get_marketing_audience(db, a.str("filter_type")); });
}

void register_repairs(OperationRegistry& r) {
    r.add({"normalize_partner_transactions_and_rebuild_balances", {}, Access::needs("manager_approve_risky_actions")},
          [](Database& db, const Args&) -> Json { return normalize_partner_transactions_and_rebuild_balances(db); });
    r.add({"normalize_overpaid_documents", {}, Access::needs("manager_approve_risky_actions")},
          [](Database& db, const Args&) -> Json { return normalize_overpaid_documents(db); });
    r.add({"annotate_legacy_manual_partner_transactions", {}, Access::needs("manager_approve_risky_actions")},
          [](Database& db, const Args&) -> Json { return annotate_legacy_manual_partner_transactions(db); });
}

void register_gift_cards_and_points(OperationRegistry& r) {
    r.add({"issue_gift_card",
          {"card_code", "amount", {"customer_id", nullptr}, {"expires_at", nullptr}, {"issued_by", nullptr},
           {"notes", nullptr}, {"currency_code", "ILS"}}, Access::needs("gift_cards_manage")},
          [](Database& db, const Args& a) -> Json {
              return issue_gift_card(db, {a.str("card_code"), a.num("amount"), a.opt_integer("customer_id"),
                                          a.opt_str("expires_at"), a.opt_integer("issued_by"), a.opt_str("notes"),
                                          a.str("currency_code")});
          });
    r.add({"get_gift_card", {"card_code"}, Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json { return get_gift_card(db, a.str("card_code")); });
    r.add({"redeem_gift_card",
          {"card_code", "amount", {"reference_type", "sale"}, {"reference_id", nullptr}, {"user_id", nullptr},
           {"notes", nullptr}}, Access::needs("pos_access")},
          [](Database& db, const Args& a) -> Json {
              return redeem_gift_card(db, {a.str("card_code"), a.num("amount"), a.str("reference_type"),
                                           a.opt_integer("reference_id"), a.acting_user_id("user_id"),
                                           a.opt_str("notes")});
          });
    r.add({"topup_gift_card", {"card_code", "amount", {"user_id", nullptr}, {"notes", nullptr}}, Access::needs("gift_cards_manage")},
          [](Database& db, const Args& a) -> Json {
              return topup_gift_card(
                  db, {a.str("card_code"), a.num("amount"), "", std::nullopt, a.acting_user_id("user_id"), a.opt_str("notes")});
          });
    r.add({"add_loyalty_points", {"customer_id", "points", {"commit", true}}, Access::needs("customers_manage")}, [](Database& db, const Args& a) -> Json {
        return add_loyalty_points(db, a.integer("customer_id"), a.num("points"));
    });
    r.add({"redeem_loyalty_points", {"customer_id", "points"}, Access::needs("pos_access")}, [](Database& db, const Args& a) -> Json {
        return redeem_loyalty_points(db, a.integer("customer_id"), a.num("points"));
    });
}

}  // namespace

void register_party_operations(OperationRegistry& registry) {
    register_records(registry);
    register_ledgers(registry);
    register_reports(registry);
    register_repairs(registry);
    register_gift_cards_and_points(registry);
}

}  // namespace orvessa
