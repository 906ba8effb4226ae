// Aging of open sale invoices and purchases, one aggregate query per report.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/parties/party_kinds.hpp"
#include "store/parties/party_reports.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/operation_registry.hpp"
#include "store/core/money.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

using namespace commerce;

namespace {

constexpr const char* kBuckets[] = {"bucket_current", "bucket_31_60", "bucket_61_90", "bucket_91_120",
                                    "bucket_120_plus"};

struct AgingSource {
    const PartyKind& kind;
    const char* operation;
    std::string documents;      // open documents with party_id, doc_date and base_remaining
    const char* last_date_key;  // last_invoice_date / last_purchase_date
};

// Open documents: the remaining part in the document's currency, taken into base currency with its rate.
std::string open_documents_sql(const std::string& table, const std::string& party_column, const std::string& filter) {
    const std::string remaining = "ROUND(COALESCE(d.total, 0) - COALESCE(d.paid_amount, 0), 2)";
    return "SELECT d." + party_column + " AS party_id, substr(d.created_at, 1, 10) AS doc_date, ROUND(" + remaining +
           " * " + rate_sql("d") + ", 2) AS base_remaining FROM " + table + " d WHERE d." + party_column +
           " IS NOT NULL AND COALESCE(d.status, '') <> 'draft' AND " + remaining + " > 0" + filter;
}

const AgingSource& customer_source() {
    static const AgingSource source{
        customer_kind(), "get_customer_aging_report",
        open_documents_sql("invoices", "customer_id", " AND d.is_posted = 1 AND COALESCE(d.invoice_type, 'sale') = 'sale'"),
        "last_invoice_date"};
    return source;
}

const AgingSource& supplier_source() {
    static const AgingSource source{supplier_kind(), "get_supplier_aging_report",
                                    open_documents_sql("purchases", "supplier_id", ""), "last_purchase_date"};
    return source;
}

Json aging_rows(Database& db, const AgingSource& source, const std::string& as_of_date, int64_t limit) {
    const std::string table = source.kind.table;
    // Age = whole days from the document's date; documents dated after the as-of date count as current.
    const std::string sql =
        "WITH open_docs AS (" + source.documents +
        "), aged AS (SELECT party_id, doc_date, base_remaining, "
        "CAST(julianday(?1) - julianday(doc_date) AS INTEGER) AS age FROM open_docs), "
        "per_party AS (SELECT party_id, "
        "SUM(CASE WHEN age <= 30 THEN base_remaining ELSE 0 END) AS b0, "
        "SUM(CASE WHEN age BETWEEN 31 AND 60 THEN base_remaining ELSE 0 END) AS b1, "
        "SUM(CASE WHEN age BETWEEN 61 AND 90 THEN base_remaining ELSE 0 END) AS b2, "
        "SUM(CASE WHEN age BETWEEN 91 AND 120 THEN base_remaining ELSE 0 END) AS b3, "
        "SUM(CASE WHEN age > 120 THEN base_remaining ELSE 0 END) AS b4, "
        "MAX(doc_date) AS last_date FROM aged GROUP BY party_id) "
        "SELECT p.id, p.name, p.phone, COALESCE(p.balance, 0) AS balance, "
        "COALESCE(a.b0, 0) AS b0, COALESCE(a.b1, 0) AS b1, COALESCE(a.b2, 0) AS b2, COALESCE(a.b3, 0) AS b3, "
        "COALESCE(a.b4, 0) AS b4, a.last_date FROM " +
        table + " p LEFT JOIN per_party a ON a.party_id = p.id WHERE p.is_active = 1 "
        "ORDER BY ABS(COALESCE(p.balance, 0)) DESC, p.name LIMIT ?2";

    Json rows = Json::array();
    for (const Json& found : db.get_connection().query(sql, Json::array({as_of_date, limit}))) {
        double balance = round_money(row_number(found, "balance"), 2);
        double buckets[5];
        double aged = 0;
        for (int i = 0; i < 5; ++i) {
            buckets[i] = round_money(row_number(found, ("b" + std::to_string(i)).c_str()), 2);
            aged += buckets[i];
        }
        // Balances without an open document behind them (opening entries, manual debts) count as current.
        double unallocated = round_money(balance - aged, 2);
        if (unallocated > 0.009) buckets[0] = round_money(buckets[0] + unallocated, 2);

        Json row = {{"id", found["id"]}, {"name", found["name"]}, {"phone", found["phone"]}, {"balance", balance}};
        double aged_total = 0;
        for (int i = 0; i < 5; ++i) {
            row[kBuckets[i]] = buckets[i];
            aged_total += buckets[i];
        }
        row["aged_total"] = round_money(aged_total, 2);
        row["unallocated_balance"] = unallocated;
        row["credit_balance"] = balance < 0 ? -balance : 0.0;
        row[source.last_date_key] = found["last_date"];
        rows.push_back(std::move(row));
    }
    return rows;
}

Json memoised_aging(Database& db, const AgingSource& source, const std::string& as_of_date, int64_t limit) {
    std::string date = as_of_date.empty() ? today() : as_of_date.substr(0, 10);
    Json key = Json::array({source.operation, date, limit});
    if (auto cached = db.memo().get(key)) return *cached;
    Json rows = aging_rows(db, source, date, limit);
    db.memo().set(key, rows, memo_lifetime(source.operation));
    return rows;
}

}  // namespace

Json get_customer_aging_report(Database& db, const std::string& as_of_date, int64_t limit) {
    return memoised_aging(db, customer_source(), as_of_date, limit);
}

Json get_supplier_aging_report(Database& db, const std::string& as_of_date, int64_t limit) {
    return memoised_aging(db, supplier_source(), as_of_date, limit);
}

}  // namespace orvessa
