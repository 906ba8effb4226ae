#include "ui/checks/manual_check.hpp"

#include <QString>
#include <cmath>
#include <nlohmann/json.hpp>

#include "store/core/clock.hpp"

namespace orvessa::ui {
namespace {

std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

std::optional<double> amount_of(const std::string& text) {
    bool ok = false;
    double amount = QString::fromStdString(text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(amount) || amount <= 0) return std::nullopt;
    return amount;
}

std::string due_of(const ManualCheckInput& input) {
    std::string due = trimmed(input.due_date);
    return due.empty() ? today() : due;
}

}  // namespace

std::optional<ManualCheckProblem> manual_check_problem(const ManualCheckInput& input) {
    if (trimmed(input.number).empty() || trimmed(input.bank).empty() || trimmed(input.amount).empty())
        return ManualCheckProblem::MissingFields;
    if (!amount_of(input.amount)) return ManualCheckProblem::BadAmount;
    if (!is_calendar_date(due_of(input))) return ManualCheckProblem::BadDate;
    return std::nullopt;
}

Json manual_check_data(const ManualCheckInput& input) {
    Json data = {{"check_number", trimmed(input.number)},
                 {"bank_name", trimmed(input.bank)},
                 {"branch_name", trimmed(input.branch)},
                 {"amount", amount_of(input.amount).value_or(0)},
                 {"due_date", due_of(input)},
                 {"type", input.incoming ? "incoming" : "outgoing"},
                 {"status", "pending"},
                 {"notes", "إضافة يدوية"}};
    data[input.incoming ? "drawer_name" : "payee_name"] = trimmed(input.party);
    return data;
}

}  // namespace orvessa::ui
