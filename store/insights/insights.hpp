// The business's health read from its books by fixed rules: fraud and leakage alerts, the cash forecast,
// the governance and HR digests, customer growth actions, the accounting copilot, the executive view, and the
// price and restock decisions a manager may apply. Everything here only reads, except the decisions table.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {

class Database;
class OperationRegistry;

namespace insights {

Json get_fraud_leakage_alerts(Database& db, int days, int64_t limit);
Json get_autonomous_cashflow_commander(Database& db, int days_ahead, int history_days, int64_t priority_limit);
Json get_financial_governance_digest(Database& db, int days);
Json get_crm_ai_growth_actions(Database& db, int days, int64_t limit);
// Month 1..12 and year of the calendar; nothing means the current one.
Json get_hr_operational_digest(Database& db, std::optional<int> month, std::optional<int> year);
Json get_accounting_ai_copilot(Database& db, int days);  // memoised 45 seconds per `days`
Json get_executive_command_center(Database& db, int days);  // memoised 45 seconds per `days`

Json get_ai_decisions(Database& db, const std::string& status, int64_t limit);
Json generate_autonomous_profit_decisions(Database& db, int days, int64_t limit);
// [success, Arabic message]. A price decision goes through the catalog's product update as `user_id`.
Json apply_ai_decision(Database& db, int64_t decision_id, std::optional<int64_t> user_id);
// The decision's type, or nothing when no decision has that id.
std::optional<std::string> ai_decision_type(Database& db, int64_t decision_id);

// Net sales (posted sales less returns, in the base currency) of each of the last `days` local days, oldest
// first and ending today; a day without sales reads 0.
Json get_daily_net_sales(Database& db, int days);
// The expenses of the local days from `start_date` to `end_date` summed by category, largest first.
Json get_expenses_by_category(Database& db, const std::string& start_date, const std::string& end_date);

}  // namespace insights

void register_insight_operations(OperationRegistry& registry);

}  // namespace orvessa
