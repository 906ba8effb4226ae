// Statement tables: rows, colours and totals on screen; the same figures as plain rows for the export engine.
#include "ui/accounting/statement_tables.hpp"

#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <optional>
#include <nlohmann/json.hpp>

#include "store/core/money.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

double number(const Json& row, const char* key) { return row[key].is_number() ? row[key].get<double>() : 0.0; }
QString text(const Json& value) { return value.is_string() ? qs(value.get<std::string>()) : QString(); }
// Account names and entry descriptions are stored in Arabic; English shows their translation.
QString shown_name(const Json& value) { return tr_text(utf8(text(value))); }

struct CellStyle {
    QColor foreground;
    QColor background;
    bool bold = false;
};

void set_cell(QTableWidget* table, int row, int column, const QString& value, const CellStyle& style = {}) {
    auto* item = new QTableWidgetItem(value);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (style.foreground.isValid()) item->setForeground(style.foreground);
    if (style.background.isValid()) item->setBackground(style.background);
    if (style.bold) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    table->setItem(row, column, item);
}

void reset(QTableWidget* table, const QStringList& headers, int rows) {
    table->clearContents();
    table->setColumnCount(static_cast<int>(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setRowCount(rows);
}

void add_row(QTableWidget* table, const QStringList& cells, const CellStyle& style = {}) {
    int row = table->rowCount();
    table->setRowCount(row + 1);
    for (int column = 0; column < cells.size(); ++column) set_cell(table, row, column, cells[column], style);
}

Json money(double value) { return round_money(value); }

bool shown_in_trial_balance(const Json& row) {
    return number(row, "closing_debit") != 0 || number(row, "closing_credit") != 0 || number(row, "closing_net") != 0;
}

const QColor kLightBlue{"#e3f2fd"}, kLightGreen{"#e8f5e9"}, kLightRed{"#ffebee"};

}  // namespace

QString amount_text(double value) { return value_text(Json(value), 2); }

void show_trial_balance(QTableWidget* table, const Json& rows) {
    const ThemeColours& colours = theme_colours();
    reset(table,
          {pair_text("كود الحساب", "Account code"), pair_text("اسم الحساب", "Account name"), pair_text("مدين", "Debit"),
           pair_text("دائن", "Credit"), pair_text("الرصيد", "Balance")},
          0);
    double debit = 0, credit = 0;
    for (const Json& row : rows) {
        if (!shown_in_trial_balance(row)) continue;
        double net = number(row, "closing_net");
        debit += number(row, "closing_debit");
        credit += number(row, "closing_credit");
        int at = table->rowCount();
        add_row(table, {text(row["code"]), shown_name(row["name"]), amount_text(number(row, "closing_debit")),
                        amount_text(number(row, "closing_credit"))});
        set_cell(table, at, 4, amount_text(net), {net >= 0 ? colours.info : colours.danger});
    }
    double difference = debit - credit;
    CellStyle total{std::fabs(difference) < 0.01 ? colours.success : colours.danger, {}, true};
    add_row(table, {QString(), pair_text("المجموع الإجمالي", "Grand total"), amount_text(debit), amount_text(credit),
                    amount_text(difference)},
            total);
}

ReportExport trial_balance_export(const Json& rows) {
    ReportExport out{Json::array(), Json::array({utf8(pair_text("كود الحساب", "Account code")),
                                                 utf8(pair_text("اسم الحساب", "Account name")), utf8(pair_text("مدين", "Debit")),
                                                 utf8(pair_text("دائن", "Credit")), utf8(pair_text("الرصيد", "Balance"))}),
                     utf8(pair_text("ميزان المراجعة", "Trial Balance"))};
    double debit = 0, credit = 0;
    for (const Json& row : rows) {  // every account, zero rows included
        debit += number(row, "closing_debit");
        credit += number(row, "closing_credit");
        out.rows.push_back(Json::array({row["code"], utf8(shown_name(row["name"])), money(number(row, "closing_debit")),
                                        money(number(row, "closing_credit")), money(number(row, "closing_net"))}));
    }
    out.rows.push_back(Json::array({"", utf8(pair_text("الإجمالي", "Total")), money(debit), money(credit), money(debit - credit)}));
    return out;
}

void show_income_statement(QTableWidget* table, const Json& statement) {
    const ThemeColours& colours = theme_colours();
    reset(table, {pair_text("البند", "Item"), pair_text("القيمة", "Value")}, 0);
    double net = number(statement, "net_profit");
    add_row(table, {pair_text("إجمالي الإيرادات", "Total revenue"), amount_text(number(statement, "revenue"))});
    add_row(table, {pair_text("(تنزيل) تكلفة البضاعة المباعة", "(Less) cost of goods sold"),
                    amount_text(-number(statement, "cost_of_goods_sold"))},
            {colours.danger});
    add_row(table, {pair_text("مجمل الربح", "Gross profit"), amount_text(number(statement, "gross_profit"))},
            {{}, kLightBlue, true});
    add_row(table, {pair_text("إجمالي المصروفات التشغيلية", "Total operating expenses"),
                    amount_text(-number(statement, "operating_expenses"))},
            {colours.danger});
    add_row(table, {pair_text("صافي الربح / الخسارة", "Net profit / loss"), amount_text(net)},
            {{}, net >= 0 ? kLightGreen : kLightRed, true});
}

ReportExport income_statement_export(const Json& statement) {
    ReportExport out{Json::array(), Json::array({utf8(pair_text("البند", "Item")), utf8(pair_text("القيمة", "Value"))}),
                     utf8(pair_text("قائمة الدخل", "Income Statement"))};
    auto add = [&](const char* arabic, const char* english, double value) {
        out.rows.push_back(Json::array({utf8(pair_text(arabic, english)), money(value)}));
    };
    add("إجمالي الإيرادات", "Total revenue", number(statement, "revenue"));
    add("تنزيل تكلفة البضاعة", "Less cost of goods", -number(statement, "cost_of_goods_sold"));
    add("مجمل الربح", "Gross profit", number(statement, "gross_profit"));
    add("المصروفات التشغيلية", "Operating expenses", -number(statement, "operating_expenses"));
    add("صافي الربح / الخسارة", "Net profit / loss", number(statement, "net_profit"));
    return out;
}

namespace {

// One side of the balance sheet as (name, amount, is a heading or total) rows.
struct SheetLine {
    QString name;
    std::optional<double> amount;
    bool bold = false;
};

std::vector<SheetLine> asset_side(const Json& sheet) {
    std::vector<SheetLine> lines;
    for (const Json& account : sheet["assets"]) lines.push_back({shown_name(account["name"]), number(account, "balance")});
    lines.push_back({pair_text("إجمالي الأصول", "Total assets"), number(sheet, "total_assets"), true});
    return lines;
}

std::vector<SheetLine> claim_side(const Json& sheet, bool with_total) {
    std::vector<SheetLine> lines;
    lines.push_back({pair_text("الخصوم (Liabilities)", "Liabilities"), std::nullopt, true});
    for (const Json& account : sheet["liabilities"]) lines.push_back({shown_name(account["name"]), number(account, "balance")});
    lines.push_back({pair_text("حقوق الملكية (Equity)", "Equity"), std::nullopt, true});
    for (const Json& account : sheet["equity"]) lines.push_back({shown_name(account["name"]), number(account, "balance")});
    if (with_total) {
        lines.push_back({pair_text("صافي الأرباح (الدورية/المحتجزة)", "Net profit (period / retained)"),
                         number(sheet, "retained_earnings")});
        lines.push_back({pair_text("إجمالي الخصوم وحقوق الملكية", "Total liabilities and equity"),
                         number(sheet, "total_liabilities_and_equity"), true});
    } else {
        lines.push_back({pair_text("الأرباح المحتجزة", "Retained earnings"), number(sheet, "retained_earnings")});
    }
    return lines;
}

void show_side(QTableWidget* table, const QString& heading, const std::vector<SheetLine>& lines) {
    reset(table, {heading, pair_text("القيمة", "Value")}, 0);
    for (const SheetLine& line : lines)
        add_row(table, {line.name, line.amount ? amount_text(*line.amount) : QString()},
                {{}, line.bold ? kLightBlue : QColor(), line.bold});
}

}  // namespace

void show_balance_sheet(QTableWidget* assets, QTableWidget* claims, const Json& sheet) {
    show_side(assets, pair_text("الأصول (Assets)", "Assets"), asset_side(sheet));
    show_side(claims, pair_text("الخصوم وحقوق الملكية", "Liabilities and equity"), claim_side(sheet, true));
}

ReportExport balance_sheet_export(const Json& sheet) {
    ReportExport out{Json::array(),
                     Json::array({utf8(pair_text("الأصول", "Assets")), utf8(pair_text("القيمة", "Value")),
                                  utf8(pair_text("الخصوم وحقوق الملكية", "Liabilities and equity")),
                                  utf8(pair_text("القيمة", "Value"))}),
                     utf8(pair_text("الميزانية العمومية", "Balance Sheet"))};
    std::vector<SheetLine> left = asset_side(sheet), right = claim_side(sheet, false);
    auto cell = [](const std::vector<SheetLine>& side, size_t at, bool amount) -> Json {
        if (at >= side.size()) return "";
        if (!amount) return utf8(side[at].name);
        return side[at].amount ? money(*side[at].amount) : Json("");
    };
    for (size_t at = 0; at < std::max(left.size(), right.size()); ++at)
        out.rows.push_back(Json::array({cell(left, at, false), cell(left, at, true), cell(right, at, false), cell(right, at, true)}));
    return out;
}

namespace {

QStringList ledger_headers() {
    return {pair_text("التاريخ", "Date"), pair_text("رقم القيد", "Entry No."), pair_text("البيان", "Description"),
            pair_text("مدين", "Debit"), pair_text("دائن", "Credit"), pair_text("الرصيد", "Balance")};
}

}  // namespace

void show_ledger(QTableWidget* table, const Json& rows) {
    reset(table, ledger_headers(), 0);
    double running = 0;
    for (const Json& row : rows) {
        running += number(row, "debit") - number(row, "credit");
        int at = table->rowCount();
        add_row(table, {text(row["entry_date"]).left(10), text(row["entry_number"]), shown_name(row["entry_desc"]),
                        amount_text(number(row, "debit")), amount_text(number(row, "credit"))});
        set_cell(table, at, 5, amount_text(running), {{}, {}, true});
    }
}

ReportExport ledger_export(const Json& rows, const std::string& account_name) {
    ReportExport out{Json::array(), Json::array(),
                     utf8(pair_text("دفتر أستاذ", "General ledger")) + ": " + account_name};
    for (const QString& header : ledger_headers()) out.columns.push_back(utf8(header));
    double running = 0;
    for (const Json& row : rows) {
        running += number(row, "debit") - number(row, "credit");
        out.rows.push_back(Json::array({utf8(text(row["entry_date"]).left(10)), row["entry_number"],
                                        utf8(shown_name(row["entry_desc"])), money(number(row, "debit")),
                                        money(number(row, "credit")), money(running)}));
    }
    return out;
}

}  // namespace orvessa::ui
