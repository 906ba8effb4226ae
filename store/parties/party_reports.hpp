// Party reports: aging in five buckets, balance reports, receivable and payable totals, the messaging audience.
#pragma once
#include <cstdint>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;

// One row per active party (largest absolute balance first, then name), open documents aged by their date and
// valued in base currency; memoised 20 seconds per (date, limit). as_of_date "" means today.
Json get_customer_aging_report(Database& db, const std::string& as_of_date, int64_t limit);
Json get_supplier_aging_report(Database& db, const std::string& as_of_date, int64_t limit);

Json get_customers_balance_report(Database& db, int64_t limit);
Json get_suppliers_balance_report(Database& db, int64_t limit);

// Sums of the positive balances of active parties, memoised 20 seconds.
double get_total_receivables(Database& db);
double get_total_payables(Database& db);

// Names and messaging phone numbers for "all", "vip" and "inactive"; any other filter gives an empty list.
Json get_marketing_audience(Database& db, const std::string& filter_type);
// Spaces, "-" and "+" removed; local mobile numbers ("05..." or nine digits from "5") gain the prefix 970.
std::string messaging_phone(const std::string& phone);

}  // namespace orvessa
