// What the dashboard reads and how it words it: every figure comes from a store operation, read once per
// build on a worker; a figure the user may not read stays null and its card shows a dash.
#pragma once
#include <QColor>
#include <QString>
#include <string>
#include <vector>

#include "store/core/json.hpp"

namespace orvessa {
class Store;
struct Actor;
}  // namespace orvessa

namespace orvessa::ui::dashboard {

// The figures of the day `today` (YYYY-MM-DD) under the keys summary, low_stock, top_products, tax_rate,
// receivables, payables, health, executive, checks, expiring, week and expenses.
Json read_dashboard(Store& store, const Actor& actor, const std::string& today);

// The tax card: the day's booked tax, or 0 while the tax rate setting reads 0 (or not as a number).
double tax_figure(const Json& figures);

// "Healthy" / "Critical" / "Warning" with the issue count in brackets, and its colour.
struct HealthReading {
    QString text;
    QColor colour;
    long long issues = 0;
};
HealthReading health_reading(const Json& health);

// The three numbered lines of the plain management reading.
std::vector<QString> management_lines(const Json& executive);
// One line per check due (at most 6).
std::vector<QString> check_lines(const Json& checks);

// The greeting: the `welcome` text, the user's full name ("User" / "مستخدم" when none) and "!".
QString greeting(const std::string& full_name);

// A quantity as a person writes it: 3 for 3.0, 2.5 for 2.5.
QString quantity_text(double quantity);

}  // namespace orvessa::ui::dashboard
