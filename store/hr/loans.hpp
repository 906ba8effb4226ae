// Salary advances (loans): pending until approved, recovered by payroll, then paid.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "store/core/json.hpp"

namespace orvessa {
class Database;
}

namespace orvessa::hr {

Json get_employee_loans(Database& db, std::optional<int64_t> employee_id, const std::optional<std::string>& status);
int64_t add_loan(Database& db, int64_t employee_id, double amount, const std::string& date,
                 const std::optional<std::string>& notes);
void update_loan_status(Database& db, int64_t loan_id, const std::string& status,
                        const std::optional<std::string>& repayment_date);

}  // namespace orvessa::hr
