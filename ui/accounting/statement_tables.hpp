// The four statements as on-screen tables and as export rows; the screen only loads and chooses.
#pragma once
#include <string>

#include "store/core/json.hpp"
#include "ui/accounting/report_export.hpp"

class QTableWidget;

namespace orvessa::ui {

// Trial balance: accounts with a balance, then the grand total (green when the sides agree).
void show_trial_balance(QTableWidget* table, const Json& rows);
ReportExport trial_balance_export(const Json& rows);

void show_income_statement(QTableWidget* table, const Json& statement);
ReportExport income_statement_export(const Json& statement);

// Assets on one table, liabilities, equity and the profit on the other.
void show_balance_sheet(QTableWidget* assets, QTableWidget* claims, const Json& sheet);
ReportExport balance_sheet_export(const Json& sheet);

// A running balance of debit less credit from the first row shown.
void show_ledger(QTableWidget* table, const Json& rows);
ReportExport ledger_export(const Json& rows, const std::string& account_name);

// Amounts on screen: thousands separators and two decimals.
QString amount_text(double value);

}  // namespace orvessa::ui
