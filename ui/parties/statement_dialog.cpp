/*
 * Asks the store for one party's statement over a date range and keeps the whole answer in
 * m_statement. load() sends the request and show_statement() stores and displays the result;
 * print() and save() then build their rows from the stored JSON rather than from the table. Both
 * do nothing until a statement has arrived. The constructor does not load, so the caller or the
 * Show button has to.
 */
#include "ui/parties/statement_dialog.hpp"

#include <QDate>
#include <QDateEdit>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "devices/export/formatting.hpp"
#include "i18n/language.hpp"
#include "store/core/clock.hpp"
#include "ui/accounting/report_export.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/hr/hr_report.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// Built once and shared by the table, the printed page and the export, which keeps their columns
// alike. The opening and closing rows in print() are written by hand as seven cells in this order,
// so a column added or moved here must be changed there too.
const std::vector<TableColumn>& statement_columns() {
    static const std::vector<TableColumn> columns = {
        {"date", "التاريخ", "Date"},           {"description", "البيان", "Description"},
        {"reference_type", "المرجع", "Reference"}, {"reference_id", "رقم المرجع", "Reference no."},
        {"debit", "مدين", "Debit", 2},          {"credit", "دائن", "Credit", 2},
        {"running_balance", "الرصيد", "Balance", 2}};
    return columns;
}

// An absent key, a null or a text value gives 0, so the balance labels always have a number to
// format.
double number(const Json& row, const char* key) {
    auto found = row.find(key);
    return found != row.end() && found->is_number() ? found->get<double>() : 0.0;
}

}  // namespace

// Customer or supplier is fixed for the dialog's life and decides the title, the store operation
// and the export names. The captions are read once here and not bound, so an open dialog keeps the
// language it was created in.
StatementDialog::StatementDialog(BackofficeScreen* screen, bool customer, int64_t party_id,
                                 const std::string& party_name)
    : QDialog(screen), m_screen(screen), m_customer(customer), m_party_id(party_id), m_party_name(party_name) {
    setObjectName("statement_dialog");
    opener = [](const std::string& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path))); };
    choose_path = [screen](const QString& proposed) { return ask_save_path(screen, proposed); };
    setWindowTitle((customer ? pair_text("كشف حساب عميل", "Customer Statement")
                             : pair_text("كشف حساب مورد", "Supplier Statement")) +
                   " - " + qs(party_name));
    resize(900, 560);
    auto* layout = new QVBoxLayout(this);
    auto* range = new QHBoxLayout();
    // The range starts as the last three months up to today. addMonths() falls back to the last
    // valid day of a shorter month, so 31 May gives the end of February. The parse pattern must
    // match the text today() returns, or the date would be invalid.
    m_from = new QDateEdit(QDate::fromString(qs(today()), "yyyy-MM-dd").addMonths(-3), this);
    m_from->setObjectName("statement_from");
    m_to = new QDateEdit(QDate::fromString(qs(today()), "yyyy-MM-dd"), this);
    m_to->setObjectName("statement_to");
    for (QDateEdit* field : {m_from, m_to}) {
        field->setDisplayFormat("yyyy-MM-dd");
        field->setCalendarPopup(true);
    }
    range->addWidget(new QLabel(pair_text("من", "From"), this));
    range->addWidget(m_from);
    range->addWidget(new QLabel(pair_text("إلى", "To"), this));
    range->addWidget(m_to);
    auto* show = new QPushButton(pair_text("عرض", "Show"), this);
    show->setObjectName("statement_show");
    range->addWidget(show);
    range->addStretch(1);
    auto* print_button = new QPushButton(pair_text("طباعة", "Print"), this);
    print_button->setObjectName("statement_print");
    set_variant(print_button, "primary");
    auto* pdf = new QPushButton("PDF", this);
    pdf->setObjectName("statement_pdf");
    auto* excel = new QPushButton("Excel", this);
    excel->setObjectName("statement_excel");
    range->addWidget(print_button);
    range->addWidget(pdf);
    range->addWidget(excel);
    layout->addLayout(range);
    m_opening = new QLabel(this);
    m_opening->setObjectName("statement_opening");
    layout->addWidget(m_opening);
    m_table = make_table(this, "statement_table");
    set_headers(m_table, statement_columns());
    layout->addWidget(m_table, 1);
    m_closing = new QLabel(this);
    m_closing->setObjectName("statement_closing");
    set_variant(m_closing, "figure");
    layout->addWidget(m_closing);
    connect(show, &QPushButton::clicked, this, &StatementDialog::load);
    connect(print_button, &QPushButton::clicked, this, &StatementDialog::print);
    connect(pdf, &QPushButton::clicked, this, [this] { save(true); });
    connect(excel, &QPushButton::clicked, this, [this] { save(false); });
}

// Both operations take the same positional arguments: party id, first day, last day. The days
// travel as yyyy-MM-dd text whatever the display format is.
void StatementDialog::load() {
    Json args = Json::array({m_party_id, utf8(m_from->date().toString("yyyy-MM-dd")),
                             utf8(m_to->date().toString("yyyy-MM-dd"))});
    const char* operation = m_customer ? "get_customer_statement_report" : "get_supplier_statement_report";
    m_screen->run_calls({{operation, args, {}}}, [this](const Json& results) { show_statement(results[0]); });
}

// Keeps the full statement first, since print() and save() need fields the labels and table don't
// show, such as the debit and credit totals. It must be a JSON object, because value() throws on
// other types; an object without "rows" just empties the table.
void StatementDialog::show_statement(const Json& statement) {
    m_statement = statement;
    fill_table(m_table, statement_columns(), statement.value("rows", Json::array()));
    m_opening->setText(pair_text("الرصيد الافتتاحي: ", "Opening balance: ") +
                       qs(devices::format_currency(number(statement, "opening_balance"))));
    m_closing->setText(pair_text("الرصيد الختامي: ", "Closing balance: ") +
                       qs(devices::format_currency(number(statement, "closing_balance"))));
}

void StatementDialog::print() {
    // m_statement starts as JSON null, so this holds back printing until show_statement() has
    // stored an object.
    if (!m_statement.is_object()) return;
    hr::ReportTable report;
    report.right_to_left = !i18n::is_english();
    report.store_name = m_party_name;
    report.title = utf8(windowTitle()) + " (" + utf8(m_from->date().toString("yyyy-MM-dd")) + " - " +
                   utf8(m_to->date().toString("yyyy-MM-dd")) + ")";
    report.extracted_at = format_local(clock().now(), "%Y-%m-%d %H:%M:%S");
    for (const TableColumn& column : statement_columns()) report.headers.push_back(utf8(pair_text(column.arabic, column.english)));
    // The label sits in the description column and the amount in the last one, under the running
    // balance: an opening of 100 fills cells two and seven and leaves the other five empty.
    report.rows.push_back(std::vector<std::string>{"", utf8(pair_text("الرصيد الافتتاحي", "Opening balance")), "", "", "", "",
                           utf8(value_text(m_statement["opening_balance"], 2))});
    // A missing "rows" reads as null, which iterates as empty, so the page then has just the
    // opening and closing rows. A key absent from a row also becomes null and still takes up its
    // cell, keeping the columns aligned.
    for (const Json& row : m_statement["rows"]) {
        std::vector<std::string> cells;
        for (const TableColumn& column : statement_columns())
            cells.push_back(utf8(value_text(row.value(column.key, Json()), column.decimals)));
        report.rows.push_back(std::move(cells));
    }
    // Same layout as the opening row, with the period's total debit and credit added in cells five
    // and six.
    report.rows.push_back(std::vector<std::string>{"", utf8(pair_text("الرصيد الختامي", "Closing balance")), "", "",
                           utf8(value_text(m_statement["total_debit"], 2)), utf8(value_text(m_statement["total_credit"], 2)),
                           utf8(value_text(m_statement["closing_balance"], 2))});
    // Building or writing the page can throw; the message then appears on the owning screen and
    // nothing is opened. The path is stored as a property before the opener runs, so it can be
    // read back even when the opener is empty.
    try {
        std::string path = hr::write_report(m_customer ? "customer_statement" : "supplier_statement", hr::report_html(report)).string();
        setProperty("last_page", qs(path));
        if (opener) opener(path);
    } catch (const std::exception& error) {
        show_snack(m_screen, pair_text("❌ فشل التصدير: ", "❌ Export failed: ") + qs(error.what()), SnackKind::Failure);
    }
}

// Formats cells as print() does, with each column's decimals, but passes the dated lines alone,
// without opening or closing rows. The file's destination comes from choose_path, which
// export_report() receives.
void StatementDialog::save(bool as_pdf) {
    if (!m_statement.is_object()) return;
    ReportExport report;
    report.title = utf8(windowTitle());
    report.rows = Json::array();
    report.columns = Json::array();
    for (const TableColumn& column : statement_columns()) report.columns.push_back(utf8(pair_text(column.arabic, column.english)));
    for (const Json& row : m_statement["rows"]) {
        Json cells = Json::array();
        for (const TableColumn& column : statement_columns())
            cells.push_back(utf8(value_text(row.value(column.key, Json()), column.decimals)));
        report.rows.push_back(cells);
    }
    export_report(m_screen, m_customer ? "customer_statement" : "supplier_statement", as_pdf, std::move(report),
                  choose_path);
}

}  // namespace orvessa::ui
