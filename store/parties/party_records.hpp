// Customer and supplier records: reads, inserts, named-field updates and the searchable lists of the screens.
#pragma once
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

struct NewCustomer {
    std::string name;
    std::optional<std::string> phone;
    std::optional<std::string> address;
    std::string customer_type = "retail";
    double credit_limit = 0;
    std::string preferred_currency = "ILS";
};

Json get_all_customers(Database& db);                       // active, in table order
Json get_customer_by_id(Database& db, int64_t customer_id);  // null when absent
int64_t add_customer(Database& db, const NewCustomer& customer);
// Sets the given `customers` columns; any other name is refused before anything is written.
// Columns no update may set: the id, and the totals that move only through ledger rows (history and audit).
const std::set<std::string>& party_columns_not_settable();

// Refuses an unknown id with the code "not_found" instead of reporting success.
void update_customer(Database& db, int64_t customer_id, const Json& fields);

Json get_all_suppliers(Database& db);
Json get_supplier_by_id(Database& db, int64_t supplier_id);
int64_t add_supplier(Database& db, const std::string& name, const std::optional<std::string>& phone,
                     const std::optional<std::string>& address);
void update_supplier(Database& db, int64_t supplier_id, const Json& fields);

// One page of active parties whose name or phone contains the text (newest first), with totals over every match:
// customers give total_debt, suppliers total_dues (positive balances), both total_credit and total_balance.
// A page of the active parties, newest first, with the list's count and totals unless `with_totals` is false
// (a list scrolling on needs them once, not with every page).
Json get_customers_for_list(Database& db, const std::string& search_text, int64_t limit, int64_t offset,
                            bool with_totals = true);
Json get_suppliers_for_list(Database& db, const std::string& search_text, int64_t limit, int64_t offset,
                            bool with_totals = true);

}  // namespace orvessa
