// Operation handlers of the party module: JSON in, typed calls, JSON out.
#include "store/parties/party_operations.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "store/parties/gift_cards_ledger.hpp"
#include "store/parties/loyalty_points.hpp"
#include "store/schema/named_fields.hpp"
#include "store/parties/party_ledger.hpp"
#include "store/parties/party_records.hpp"
#include "store/parties/party_repairs.hpp"
#include "store/parties/party_reports.hpp"
#include "store/parties/party_statements.hpp"
#include "store/core/common_requests.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"
#include "store/core/typed_request.hpp"

namespace orvessa {

namespace {

// The ledger line's fields after the party's id, whose name differs between customers and suppliers.
template <class Request>
auto transaction_fields() {
    return std::tuple{field("transaction_type", &Request::transaction_type),
                      field("amount", &Request::amount),
                      field("reference_type", &Request::reference_type, nullptr),
                      field("reference_id", &Request::reference_id, nullptr),
                      field("notes", &Request::notes, nullptr),
                      field("user_id", &Request::user_id, nullptr).acting(),
                      field("currency_code", &Request::currency_code, "ILS"),
                      field("exchange_rate", &Request::exchange_rate, 1.0),
                      field("project_id", &Request::project_id, nullptr),
                      accepted("commit", true)};
}

struct CustomerTransaction : PartyTransaction {
    static auto fields() {
        return std::tuple_cat(std::tuple{field("customer_id", &CustomerTransaction::party_id)},
                              transaction_fields<CustomerTransaction>());
    }
};

struct SupplierTransaction : PartyTransaction {
    static auto fields() {
        return std::tuple_cat(std::tuple{field("supplier_id", &SupplierTransaction::party_id)},
                              transaction_fields<SupplierTransaction>());
    }
};

// A party's own columns, read by name from the table's definition, after the party's id.
struct PartyChange {
    int64_t id = 0;
    Json columns;
    template <class Request>
    static auto fields_of(const char* id_name, const std::string& table) {
        return std::tuple{field(id_name, &Request::id),
                          given_keywords(commerce::column_params(table, party_columns_not_settable()), &Request::columns)};
    }
};

struct CustomerChange : PartyChange {
    static auto fields() { return fields_of<CustomerChange>("customer_id", "customers"); }
};

struct SupplierChange : PartyChange {
    static auto fields() { return fields_of<SupplierChange>("supplier_id", "suppliers"); }
};

struct PartyListQuery {
    std::string search_text;
    int64_t limit = 150;
    int64_t offset = 0;
    bool with_totals = true;
    static auto fields() {
        return std::tuple{field("search_text", &PartyListQuery::search_text), field("limit", &PartyListQuery::limit, 150),
                          field("offset", &PartyListQuery::offset, 0),
                          field("with_totals", &PartyListQuery::with_totals, true)};
    }
};

struct CustomerId {
    int64_t customer_id = 0;
    static auto fields() { return std::tuple{field("customer_id", &CustomerId::customer_id)}; }
};

struct SupplierId {
    int64_t supplier_id = 0;
    static auto fields() { return std::tuple{field("supplier_id", &SupplierId::supplier_id)}; }
};

struct CustomerRequest : NewCustomer {
    static auto fields() {
        using R = CustomerRequest;
        return std::tuple{field("name", &R::name), field("phone", &R::phone, nullptr), field("address", &R::address, nullptr),
                          field("customer_type", &R::customer_type, "retail"), field("credit_limit", &R::credit_limit, 0),
                          field("preferred_currency", &R::preferred_currency, "ILS")};
    }
};

struct SupplierRequest {
    std::string name;
    std::optional<std::string> phone;
    std::optional<std::string> address;
    static auto fields() {
        return std::tuple{field("name", &SupplierRequest::name), field("phone", &SupplierRequest::phone, nullptr),
                          field("address", &SupplierRequest::address, nullptr)};
    }
};

// A party's or an account's lines between two optional dates.
struct Period {
    int64_t id = 0;
    std::optional<std::string> start_date;
    std::optional<std::string> end_date;
    static auto bounds() {
        return std::tuple{field("start_date", &Period::start_date, nullptr), field("end_date", &Period::end_date, nullptr)};
    }
};

struct CustomerPeriod : Period {
    static auto fields() { return std::tuple_cat(std::tuple{field("customer_id", &CustomerPeriod::id)}, bounds()); }
};

struct SupplierPeriod : Period {
    static auto fields() { return std::tuple_cat(std::tuple{field("supplier_id", &SupplierPeriod::id)}, bounds()); }
};

struct AccountPeriod : Period {
    static auto fields() { return std::tuple_cat(std::tuple{field("account_id", &AccountPeriod::id)}, bounds()); }
};

struct AgingQuery {
    std::string as_of_date;
    int64_t limit = 2000;
    static auto fields() {
        return std::tuple{field("as_of_date", &AgingQuery::as_of_date, nullptr), field("limit", &AgingQuery::limit, 2000)};
    }
};

struct BalanceList {
    int64_t limit = 2000;
    static auto fields() { return std::tuple{field("limit", &BalanceList::limit, 2000)}; }
};

struct Audience {
    std::string filter_type;
    static auto fields() { return std::tuple{field("filter_type", &Audience::filter_type, "all")}; }
};

struct GiftCardIssueRequest : GiftCardIssue {
    static auto fields() {
        using R = GiftCardIssueRequest;
        return std::tuple{field("card_code", &R::card_code),           field("amount", &R::amount),
                          field("customer_id", &R::customer_id, nullptr), field("expires_at", &R::expires_at, nullptr),
                          field("issued_by", &R::issued_by, nullptr),     field("notes", &R::notes, nullptr),
                          field("currency_code", &R::currency_code, "ILS")};
    }
};

struct CardCode {
    std::string card_code;
    static auto fields() { return std::tuple{field("card_code", &CardCode::card_code)}; }
};

struct GiftCardRedemption : GiftCardMove {
    static auto fields() {
        using R = GiftCardRedemption;
        return std::tuple{field("card_code", &R::card_code),
                          field("amount", &R::amount),
                          field("reference_type", &R::reference_type, "sale"),
                          field("reference_id", &R::reference_id, nullptr),
                          field("user_id", &R::user_id, nullptr).acting(),
                          field("notes", &R::notes, nullptr)};
    }
};

struct GiftCardTopUp : GiftCardMove {
    static auto fields() {
        using R = GiftCardTopUp;
        return std::tuple{field("card_code", &R::card_code), field("amount", &R::amount),
                          field("user_id", &R::user_id, nullptr).acting(), field("notes", &R::notes, nullptr)};
    }
};

struct PointsMove {
    int64_t customer_id = 0;
    double points = 0;
    static auto fields() { return std::tuple{field("customer_id", &PointsMove::customer_id), field("points", &PointsMove::points)}; }
};

struct PointsAward : PointsMove {
    static auto fields() { return std::tuple_cat(PointsMove::fields(), std::tuple{accepted("commit", true)}); }
};

void register_records(OperationRegistry& r) {
    r.add<NoArguments>({"get_all_customers", Access::needs("customers_view")},
                       [](Database& db, const NoArguments&) -> Json { return get_all_customers(db); });
    r.add<PartyListQuery>({"get_customers_for_list", Access::needs("customers_view")}, [](Database& db, const PartyListQuery& q) -> Json {
        return get_customers_for_list(db, q.search_text, q.limit, q.offset, q.with_totals);
    });
    r.add<CustomerId>({"get_customer_by_id", Access::needs("customers_view")},
                      [](Database& db, const CustomerId& q) -> Json { return get_customer_by_id(db, q.customer_id); });
    r.add<CustomerRequest>({"add_customer", Access::needs("customers_manage")},
                           [](Database& db, const CustomerRequest& customer) -> Json { return add_customer(db, customer); });
    r.add<CustomerChange>({"update_customer", Access::needs("customers_manage")}, [](Database& db, const CustomerChange& q) -> Json {
        update_customer(db, q.id, q.columns);
        return nullptr;
    });

    r.add<NoArguments>({"get_all_suppliers", Access::needs("suppliers_view")},
                       [](Database& db, const NoArguments&) -> Json { return get_all_suppliers(db); });
    r.add<PartyListQuery>({"get_suppliers_for_list", Access::needs("suppliers_view")}, [](Database& db, const PartyListQuery& q) -> Json {
        return get_suppliers_for_list(db, q.search_text, q.limit, q.offset, q.with_totals);
    });
    r.add<SupplierId>({"get_supplier_by_id", Access::needs("suppliers_view")},
                      [](Database& db, const SupplierId& q) -> Json { return get_supplier_by_id(db, q.supplier_id); });
    r.add<SupplierRequest>({"add_supplier", Access::needs("suppliers_manage")}, [](Database& db, const SupplierRequest& q) -> Json {
        return add_supplier(db, q.name, q.phone, q.address);
    });
    r.add<SupplierChange>({"update_supplier", Access::needs("suppliers_manage")}, [](Database& db, const SupplierChange& q) -> Json {
        update_supplier(db, q.id, q.columns);
        return nullptr;
    });
}

void register_ledgers(OperationRegistry& r) {
    r.add<CustomerTransaction>({"add_customer_transaction", Access::needs("customers_manage")},
                               [](Database& db, const CustomerTransaction& line) -> Json { return add_customer_transaction(db, line); });
    r.add<SupplierTransaction>({"add_supplier_transaction", Access::needs("suppliers_manage")},
                               [](Database& db, const SupplierTransaction& line) -> Json { return add_supplier_transaction(db, line); });
    r.add<CustomerPeriod>({"get_customer_activity", Access::needs("customers_view")}, [](Database& db, const CustomerPeriod& q) -> Json {
        return get_customer_activity(db, q.id, q.start_date, q.end_date);
    });
    r.add<SupplierPeriod>({"get_supplier_activity", Access::needs("suppliers_view")}, [](Database& db, const SupplierPeriod& q) -> Json {
        return get_supplier_activity(db, q.id, q.start_date, q.end_date);
    });
}

void register_reports(OperationRegistry& r) {
    r.add<CustomerPeriod>({"get_customer_statement_report", Access::needs("customers_view")},
                          [](Database& db, const CustomerPeriod& q) -> Json {
                              return get_customer_statement_report(db, q.id, q.start_date, q.end_date);
                          });
    r.add<SupplierPeriod>({"get_supplier_statement_report", Access::needs("suppliers_view")},
                          [](Database& db, const SupplierPeriod& q) -> Json {
                              return get_supplier_statement_report(db, q.id, q.start_date, q.end_date);
                          });
    r.add<AccountPeriod>({"get_account_statement_report", Access::needs("accounting_view")},
                         [](Database& db, const AccountPeriod& q) -> Json {
                             return get_account_statement_report(db, q.id, q.start_date, q.end_date);
                         });
    r.add<AgingQuery>({"get_customer_aging_report", Access::needs("customers_view"), Memo{20, kReportingCaches}},
                      [](Database& db, const AgingQuery& q) -> Json { return get_customer_aging_report(db, q.as_of_date, q.limit); });
    r.add<AgingQuery>({"get_supplier_aging_report", Access::needs("suppliers_view"), Memo{20, kReportingCaches}},
                      [](Database& db, const AgingQuery& q) -> Json { return get_supplier_aging_report(db, q.as_of_date, q.limit); });
    r.add<BalanceList>({"get_customers_balance_report", Access::needs("customers_view")},
                       [](Database& db, const BalanceList& q) -> Json { return get_customers_balance_report(db, q.limit); });
    r.add<BalanceList>({"get_suppliers_balance_report", Access::needs("suppliers_view")},
                       [](Database& db, const BalanceList& q) -> Json { return get_suppliers_balance_report(db, q.limit); });
    r.add<NoArguments>({"get_total_receivables", Access::needs("customers_view"), Memo{20, kReportingCaches}},
                       [](Database& db, const NoArguments&) -> Json { return get_total_receivables(db); });
    r.add<NoArguments>({"get_total_payables", Access::needs("suppliers_view"), Memo{20, kReportingCaches}},
                       [](Database& db, const NoArguments&) -> Json { return get_total_payables(db); });
    r.add<Audience>({"get_marketing_audience", Access::needs("customers_view")},
                    [](Database& db, const Audience& q) -> Json { return get_marketing_audience(db, q.filter_type); });
}

void register_repairs(OperationRegistry& r) {
    r.add<NoArguments>({"normalize_partner_transactions_and_rebuild_balances", Access::needs("manager_approve_risky_actions")},
                       [](Database& db, const NoArguments&) -> Json { return normalize_partner_transactions_and_rebuild_balances(db); });
    r.add<NoArguments>({"normalize_overpaid_documents", Access::needs("manager_approve_risky_actions")},
                       [](Database& db, const NoArguments&) -> Json { return normalize_overpaid_documents(db); });
    r.add<NoArguments>({"annotate_legacy_manual_partner_transactions", Access::needs("manager_approve_risky_actions")},
                       [](Database& db, const NoArguments&) -> Json { return annotate_legacy_manual_partner_transactions(db); });
}

void register_gift_cards_and_points(OperationRegistry& r) {
    r.add<GiftCardIssueRequest>({"issue_gift_card", Access::needs("gift_cards_manage")},
                                [](Database& db, const GiftCardIssueRequest& issue) -> Json { return issue_gift_card(db, issue); });
    r.add<Limit<20>>({"get_gift_cards", Access::needs("gift_cards_manage")}, [](Database& db, const Limit<20>& q) -> Json {
        return db.get_connection().query(
            "SELECT id, card_code, balance, status, currency_code, expires_at FROM gift_cards ORDER BY id DESC LIMIT ?",
            Json::array({std::clamp<int64_t>(q.limit, 1, 1000)}));
    });
    r.add<CardCode>({"get_gift_card", Access::needs("pos_access")},
                    [](Database& db, const CardCode& q) -> Json { return get_gift_card(db, q.card_code); });
    r.add<GiftCardRedemption>({"redeem_gift_card", Access::needs("pos_access")},
                              [](Database& db, const GiftCardRedemption& move) -> Json { return redeem_gift_card(db, move); });
    r.add<GiftCardTopUp>({"topup_gift_card", Access::needs("gift_cards_manage")}, [](Database& db, const GiftCardTopUp& move) -> Json {
        GiftCardMove top_up = move;
        top_up.reference_type.clear();  // a top-up names no document
        return topup_gift_card(db, top_up);
    });
    r.add<PointsAward>({"add_loyalty_points", Access::needs("customers_manage")},
                       [](Database& db, const PointsAward& q) -> Json { return add_loyalty_points(db, q.customer_id, q.points); });
    // At the till points are spent inside the sale (create_counter_sale); on their own they are an account change.
    r.add<PointsMove>({"redeem_loyalty_points", Access::needs("customers_manage")},
                      [](Database& db, const PointsMove& q) -> Json { return redeem_loyalty_points(db, q.customer_id, q.points); });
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
