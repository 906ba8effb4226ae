// The messaging audience: customers chosen by a filter, with phone numbers in international form.
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/parties/party_reports.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

using namespace commerce;

std::string messaging_phone(const std::string& phone) {
    std::string cleaned;
    for (char c : phone)
        if (c != ' ' && c != '-' && c != '+') cleaned += c;
    if (cleaned.rfind("05", 0) == 0) return "970" + cleaned.substr(1);
    if (cleaned.size() == 9 && cleaned.front() == '5') return "970" + cleaned;
    return cleaned;
}

Json get_marketing_audience(Database& db, const std::string& filter_type) {
    const std::string with_phone = "c.is_active = 1 AND c.phone IS NOT NULL AND TRIM(c.phone) <> ''";
    std::string sql;
    Json params = Json::array();
    if (filter_type == "all") {
        sql = "SELECT c.name, c.phone FROM customers c WHERE " + with_phone + " ORDER BY c.id";
    } else if (filter_type == "vip") {
        sql = "SELECT c.name, c.phone FROM customers c WHERE " + with_phone +
              " AND (SELECT COALESCE(SUM(i.total), 0) FROM invoices i WHERE i.customer_id = c.id) >= 1000 "
              "ORDER BY c.id";
    } else if (filter_type == "inactive") {
        sql = "SELECT c.name, c.phone FROM customers c WHERE " + with_phone +
              " AND COALESCE((SELECT MAX(substr(i.created_at, 1, 10)) FROM invoices i WHERE i.customer_id = c.id), '') "
              "< date(?, '-30 days') ORDER BY c.id";
        params.push_back(today());
    } else {
        return Json::array();
    }
    Json audience = Json::array();
    for (const Json& row : db.get_connection().query(sql, params))
        audience.push_back({{"name", row["name"]}, {"phone", messaging_phone(as_text(row["phone"]))}});
    return audience;
}

}  // namespace orvessa
