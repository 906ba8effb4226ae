// The production reports and an order's details: tables from the store's rows, exportable to PDF and Excel.
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "store/core/row_values.hpp"
#include "ui/accounting/report_export.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"
#include "ui/insights/insight_tables.hpp"
#include "ui/production/production_dialogs.hpp"
#include "ui/production/production_status.hpp"

namespace orvessa::ui::production {

namespace {

// The first field names the key read from each row, and the next two are the Arabic and English
// headings. These keys must match the rows of get_production_variance_report, which the store
// names.
const std::vector<TableColumn> kVarianceColumns = {
    {"product_name", "المنتج", "Product"},
    {"orders_count", "الأوامر", "Orders"},
    {"produced_qty", "المنتج", "Produced", 3},
    {"waste_qty", "الهدر", "Waste", 3},
    {"labor_cost", "العمالة", "Labour", 2},
    {"other_costs", "تكاليف أخرى", "Other costs", 2},
    {"total_cost", "التكلفة الإجمالية", "Total cost", 2},
    {"avg_unit_cost", "متوسط تكلفة الوحدة", "Average unit cost", 2},
    {"waste_rate", "نسبة الهدر %", "Waste rate %", 2},
    {"cost_per_processed_unit", "تكلفة الوحدة المعالجة", "Cost per processed unit", 4}};

// Read from the same report as kVarianceColumns, but from its accounting_snapshot list, so the two
// tables of that dialog need separate column sets.
const std::vector<TableColumn> kSnapshotColumns = {{"label", "البند", "Item"},
                                                   {"account_code", "رمز الحساب", "Account code"},
                                                   {"account_name", "الحساب", "Account"},
                                                   {"balance", "الرصيد", "Balance", 2}};

// All keys but one come from the store. The exception is status_text, which
// open_open_orders_report writes into each row before filling the table; without that step the
// column would have no value to read.
const std::vector<TableColumn> kOpenColumns = {{"production_number", "رقم الأمر", "Order"},
                                               {"product_name", "المنتج", "Product"},
                                               {"status_text", "الحالة", "Status"},
                                               {"open_quantity", "الكمية", "Quantity", 3},
                                               {"planned_processed_qty", "المعالج المخطط", "Planned processed", 3},
                                               {"material_cost", "تكلفة المواد", "Material cost", 2},
                                               {"planned_total_cost", "التكلفة المخططة", "Planned cost", 2},
                                               {"open_wip_value", "قيمة WIP", "WIP value", 2},
                                               {"remaining_planned_cost", "المتبقي", "Remaining", 2},
                                               {"age_days", "العمر (أيام)", "Age (days)"}};

// Used with the answer of get_recipe_version_items, so the quantities and costs in this table are
// those of the recipe version and not figures read from the order.
const std::vector<TableColumn> kMaterialColumns = {{"component_name", "المادة الخام", "Raw material"},
                                                   {"component_unit", "الوحدة", "Unit"},
                                                   {"quantity", "الكمية", "Quantity", 3},
                                                   {"unit_cost", "تكلفة الوحدة", "Unit cost", 4}};

// Passes the parts of a dialog under construction between the helpers. It owns nothing: the layout
// belongs to the dialog and the dialog to the screen, so the struct can go out of scope while the
// window stays open.
struct ReportDialog {
    QDialog* dialog;
    QVBoxLayout* layout;
    i18n::TextBindings* texts;
};

// Builds the empty shell that the add_ helpers then fill from top to bottom. Widgets appear in the
// order of those calls, because each one appends to the same vertical layout.
ReportDialog make_dialog(BackofficeScreen* screen, const char* name, const std::string& arabic,
                         const std::string& english) {
    auto* dialog = new QDialog(screen);
    dialog->setObjectName(name);
    // The callers show the dialog with open(), which returns at once, so no caller is left to
    // delete it. Closing the window frees it together with its children.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(960, 560);
    auto* texts = new i18n::TextBindings(dialog);
    bind_pair(*texts, dialog, "windowTitle", arabic, english);
    return {dialog, new QVBoxLayout(dialog), texts};
}

// Returns the table so that a caller can hand it to add_export_row; callers that only display the
// rows ignore the result.
QTableWidget* add_table(ReportDialog& report, const char* name, const std::vector<TableColumn>& columns,
                        const Json& rows) {
    QTableWidget* table = make_table(report.dialog, name);
    fill_table(table, columns, rows);
    // The stretch of 1 gives tables the height that captions and buttons leave over. Where a
    // dialog holds two tables, they share it equally.
    report.layout->addWidget(table, 1);
    return table;
}

// Export buttons for `table`, titled and named after the report's section.
void add_export_row(BackofficeScreen* screen, ReportDialog& report, QTableWidget* table, std::string section,
                    std::string arabic_title, std::string english_title, const PathChooser& choose_path) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    // Copies everything it uses, including the chooser, because a click comes long after this
    // function and its reference parameters are gone. The struct `report` isn't used inside and so
    // isn't captured.
    auto start = [=](bool as_pdf) {
        PathChooser chooser = choose_path;
        // An empty chooser means the caller set none, and the user is then asked through a save
        // dialog. A chooser that was set replaces that question entirely.
        if (!chooser) chooser = [screen](const QString& proposed) { return ask_save_path(screen, proposed); };
        // The table is read and the title put together at the time of the click, so the export
        // takes the language in use then, not the one in use when the dialog opened.
        export_report(screen, section, as_pdf, insights::table_export(table, pair_text(arabic_title, english_title)),
                      chooser);
    };
    const struct {
        const char* name;
        const char* arabic;
        const char* english;
        bool pdf;
    } buttons[] = {{"report_export_pdf", "تصدير PDF", "Export PDF", true},
                   {"report_export_excel", "تصدير Excel", "Export Excel", false}};
    // Both buttons share one handler and differ only in name, label and the pdf flag, so another
    // choice between the two formats needs no further code here.
    for (const auto& each : buttons) {
        auto* button = new QPushButton(report.dialog);
        button->setObjectName(each.name);
        bind_pair(*report.texts, button, "text", each.arabic, each.english);
        set_variant(button, "plain");
        // Copied out of the array because `each` refers to a local that no longer exists when the
        // button is clicked.
        bool pdf = each.pdf;
        // The dialog is the connection's context, so the handler is disconnected when the dialog
        // is destroyed.
        QObject::connect(button, &QPushButton::clicked, report.dialog, [start, pdf] { start(pdf); });
        row->addWidget(button);
    }
    report.layout->addLayout(row);
}

// Adds text at its natural height above whatever is appended next. The text is a finished string,
// not a binding, so it keeps the language it was built in. Every dialog here uses the same object
// name for it, so look it up within its dialog.
QLabel* add_caption(ReportDialog& report, const QString& text) {
    auto* label = new QLabel(text, report.dialog);
    label->setObjectName("report_summary");
    label->setWordWrap(true);
    report.layout->addWidget(label);
    return label;
}

}  // namespace

// Asks the store first and builds the window inside the callback, so no empty dialog is shown
// while the call runs. The chooser is captured by value, since the answer may arrive after the
// caller's reference has ended.
void open_variance_report(BackofficeScreen* screen, const PathChooser& choose_path) {
    Json branch = current_branch_id(screen->context());
    // The 30 goes with the "last 30 days" in the dialog's title; change both together. Results
    // come back in the order of the calls, so the only call here is results[0].
    screen->run_calls({{"get_production_variance_report", Json::array({branch, 30}), {}}}, [screen, choose_path](const Json& results) {
        const Json& report_rows = results[0];
        ReportDialog report = make_dialog(screen, "production_variance_dialog", "تحليل التصنيع (آخر 30 يوم)",
                                          "Production analysis (last 30 days)");
        const Json& summary = report_rows["summary"];
        add_caption(report, pair_text("الأوامر", "Orders") + ": " + value_text(summary["orders_count"]) + "  |  " +
                                pair_text("التكلفة الإجمالية", "Total cost") + ": " + value_text(summary["total_cost"], 2) +
                                "  |  " + pair_text("نسبة الهدر", "Waste rate") + ": " +
                                value_text(summary["waste_rate"], 2) + "%");
        // Only this table goes to the export row. The accounts table below it is for reading on
        // screen and its pointer is dropped.
        QTableWidget* table = add_table(report, "production_variance_table", kVarianceColumns, report_rows["rows"]);
        add_table(report, "production_accounts_table", kSnapshotColumns, report_rows["accounting_snapshot"]);
        add_export_row(screen, report, table, "production_variance", "تحليل التصنيع", "Production analysis", choose_path);
        report.dialog->open();
    });
}

// Follows the same path as open_variance_report, with one extra step: the rows are changed before
// they reach the table.
void open_open_orders_report(BackofficeScreen* screen, const PathChooser& choose_path) {
    Json branch = current_branch_id(screen->context());
    screen->run_calls({{"get_open_production_orders_report", Json::array({branch, 300}), {}}}, [screen, choose_path](const Json& results) {
        // A copy, because the results are const and each row is about to receive a new key.
        Json rows = results[0]["rows"];
        // Turns the stored word into the text the orders screen shows, so "released" reads as
        // Released. A row without a status reads as Draft. The words are fixed here in the current
        // language.
        for (Json& row : rows) row["status_text"] = utf8(status_text(text_of(row, "status")));
        const Json& summary = results[0]["summary"];
        ReportDialog report = make_dialog(screen, "production_open_dialog", "الأوامر المفتوحة وWIP", "Open orders & WIP");
        add_caption(report, pair_text("أوامر مفتوحة", "Open orders") + ": " + value_text(summary["open_orders"]) + "  |  " +
                                pair_text("مسودة", "Draft") + ": " + value_text(summary["draft_orders"]) + "  |  " +
                                pair_text("جاهز للصرف", "Released") + ": " + value_text(summary["released_orders"]) +
                                "  |  " + pair_text("تم صرف المواد", "Materials issued") + ": " +
                                value_text(summary["issued_orders"]) + "  |  " + pair_text("قيمة WIP", "WIP value") + ": " +
                                value_text(summary["open_wip_value"], 2) + "  |  " +
                                pair_text("رصيد حساب WIP", "WIP account balance") + ": " +
                                value_text(summary["wip_account_balance"], 2));
        // Export reads from this table, so the file carries the readable status and not the stored
        // word.
        QTableWidget* table = add_table(report, "production_open_table", kOpenColumns, rows);
        add_export_row(screen, report, table, "production_open_orders", "الأوامر المفتوحة وWIP", "Open orders & WIP",
                       choose_path);
        report.dialog->open();
    });
}

// The facts come from the row the caller already holds; only the materials are fetched. The order
// is captured by value because the screen may reload and replace its rows before the answer
// arrives.
void open_details_dialog(BackofficeScreen* screen, const Json& order) {
    Json version = column_value(order, "recipe_version_id");
    screen->run_calls({{"get_recipe_version_items", Json::array({version}), {}}}, [screen, order](const Json& results) {
        std::string number = text_of(order, "production_number");
        ReportDialog report = make_dialog(screen, "production_details_dialog", "تفاصيل أمر الإنتاج " + number,
                                          "Production order " + number);
        QString lines;
        // The order of this list is the order of the lines shown. Each value is already text, so
        // the loop below can treat dates, amounts and notes alike.
        const struct {
            const char* arabic;
            const char* english;
            QString value;
        } facts[] = {
            {"المنتج", "Product", qs(text_of(order, "product_name"))},
            {"الحالة", "Status", status_text(text_of(order, "status"))},
            {"الكمية", "Quantity", value_text(column_value(order, "quantity_produced"))},
            {"الهدر", "Waste", value_text(column_value(order, "waste_quantity"))},
            {"العمالة", "Labour", value_text(column_value(order, "labor_cost"), 2)},
            {"تكاليف أخرى", "Other costs", value_text(column_value(order, "other_costs"), 2)},
            {"التكلفة الإجمالية", "Total cost", value_text(column_value(order, "total_cost"), 2)},
            {"تكلفة الوحدة", "Unit cost", value_text(column_value(order, "unit_cost"), 4)},
            {"أنشئ في", "Created", qs(text_of(order, "created_at"))},
            {"صرف المواد", "Materials issued", qs(text_of(order, "materials_issued_at"))},
            {"الإقفال", "Completed", qs(text_of(order, "completed_at"))},
            {"ملاحظات", "Notes", qs(text_of(order, "notes"))},
        };
        // Facts with no text are left out, so an order without notes has no Notes line. The status
        // line stays even when the stored status is empty, because status_text then gives Draft.
        for (const auto& fact : facts)
            if (!fact.value.isEmpty()) lines += pair_text(fact.arabic, fact.english) + ": " + fact.value + "\n";
        // Each fact ends with a line break; trimming removes the last one, which would otherwise
        // leave a blank line above the table.
        add_caption(report, lines.trimmed());
        add_table(report, "production_materials_table", kMaterialColumns, results[0]);
        report.dialog->open();
    });
}

}  // namespace orvessa::ui::production
