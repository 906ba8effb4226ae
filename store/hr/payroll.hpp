// Monthly payslips from a month of attendance and the approved loans.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {
class Database;
}

namespace orvessa::hr {

Json get_payroll(Database& db, std::optional<int> month, std::optional<int> year, std::optional<int64_t> employee_id);
// One payslip for each active employee who has none for the month; approved loans are recovered oldest first
// while they fit in the pay, and only those recovered are marked paid.
void process_payroll(Database& db, int month, int year);
void update_payroll_status(Database& db, int64_t payslip_id, const std::string& status,
                           const std::optional<std::string>& paid_at);
// New bonuses and deductions (each kept when not given) and notes; false when there is no such payslip.
bool update_payroll(Database& db, int64_t payslip_id, std::optional<double> bonuses, std::optional<double> deductions,
                    const std::optional<std::string>& notes);

}  // namespace orvessa::hr
