/*
 * Fetches the two totals and the two aging reports as one batch, then shows them as three figures
 * and two tables, one per tab. The Refresh button, reopening, a finished collection and the text
 * binding all go through load(), which hands the batch to show_figures(). The results are read by
 * position, so the order of calls in the one must match the indexes in the other. The customer
 * rows are also kept as JSON, because collection needs the whole row and not just the cells on
 * view, while export reads the cells.
 */
#include "ui/parties/receivables_view.hpp"

#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "devices/export/formatting.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "ui/accounting/report_export.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/parties/customer_collection.hpp"
#include "ui/parties/party_list_screen.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// The keys name fields of the report rows and the trailing 2 is the number of decimals. The sides
// differ in the name heading and in the last column's key, last_invoice_date against
// last_purchase_date, so headers and rows of one table must be built with the same flag.
std::vector<TableColumn> aging_columns(bool customers) {
    return {{"name", customers ? "العميل" : "المورد", customers ? "Customer" : "Supplier"},
            {"phone", "الهاتف", "Phone"},
            {"balance", "الرصيد", "Balance", 2},
            {"bucket_current", "حتى 30 يوم", "Up to 30 days", 2},
            {"bucket_31_60", "31-60", "31-60", 2},
            {"bucket_61_90", "61-90", "61-90", 2},
            {"bucket_91_120", "91-120", "91-120", 2},
            {"bucket_120_plus", "أكثر من 120", "Over 120", 2},
            {customers ? "last_invoice_date" : "last_purchase_date", "آخر مستند", "Last document"}};
}

// The card goes into the row with stretch 1, so the figures share the width equally. The returned
// label belongs to the card, starts empty and gets its text in show_figures().
QLabel* figure(QHBoxLayout* row, QWidget* parent, const char* name) {
    auto* card = new QFrame(parent);
    set_variant(card, "card");
    auto* layout = new QVBoxLayout(card);
    auto* value = new QLabel(card);
    value->setObjectName(name);
    set_variant(value, "figure");
    layout->addWidget(value);
    row->addWidget(card, 1);
    return value;
}

}  // namespace

ReceivablesView::ReceivablesView(const ScreenArgs& args) : BackofficeScreen(args, "screen_receivables") {
    // Both hooks are public members, so a caller can replace them after construction without
    // touching the button handlers, which read them at the time of use.
    page_opener = [](const std::string& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path))); };
    choose_path = [this](const QString& proposed) { return ask_save_path(this, proposed); };
    add_title("الذمم المدينة", "Receivables");
    auto* figures = new QHBoxLayout();
    m_receivables = figure(figures, this, "receivables_total");
    m_payables = figure(figures, this, "payables_total");
    m_net = figure(figures, this, "net_position");
    body()->addLayout(figures);

    auto* actions = new QHBoxLayout();
    QPushButton* refresh = row_button(actions, "receivables_refresh", "تحديث", "Refresh", "");
    QPushButton* collect = row_button(actions, "receivables_collect", "تحصيل من العميل", "Collect from customer", "primary");
    actions->addStretch(1);
    QPushButton* excel = row_button(actions, "receivables_excel", "تصدير Excel", "Export Excel", "");
    QPushButton* pdf = row_button(actions, "receivables_pdf", "تصدير PDF", "Export PDF", "");
    body()->addLayout(actions);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName("receivables_tabs");
    m_customers = make_table(m_tabs, "receivables_customers");
    m_suppliers = make_table(m_tabs, "receivables_suppliers");
    m_tabs->addTab(m_customers, QString());
    m_tabs->addTab(m_suppliers, QString());
    body()->addWidget(m_tabs, 1);
    // The tabs were added untitled and get their names here. load() belongs to the binding because
    // the figures' captions are built with pair_text() inside show_figures() and would otherwise
    // keep the previous language.
    texts().bind_custom(m_tabs, [this] {
        m_tabs->setTabText(0, pair_text("ما لنا عند العملاء", "Owed by customers"));
        m_tabs->setTabText(1, pair_text("ما علينا للموردين", "Owed to suppliers"));
        set_headers(m_customers, aging_columns(true));
        set_headers(m_suppliers, aging_columns(false));
        load();
    });
    connect(refresh, &QPushButton::clicked, this, &ReceivablesView::load);
    connect(collect, &QPushButton::clicked, this, &ReceivablesView::collect_selected);
    connect(excel, &QPushButton::clicked, this, [this] { export_current(false); });
    connect(pdf, &QPushButton::clicked, this, [this] { export_current(true); });
    // The same right is looked up through may() in collect_selected(). The callback is empty since
    // no widget here depends on it.
    load_rights({"customers_manage"}, [] {});
}

// show_figures() relies on this order: 0 receivables, 1 payables, 2 customer aging, 3 supplier
// aging. Add a new call at the end, or renumber there.
void ReceivablesView::load() {
    run_calls({{"get_total_receivables", Json::array(), {}},
               {"get_total_payables", Json::array(), {}},
               {"get_customer_aging_report", Json::array(), {}},
               {"get_supplier_aging_report", Json::array(), {}}},
              [this](const Json& results) { show_figures(results); });
}

// A total that isn't a number counts as 0, so the net is still computed. With 500 owed by
// customers and 200 owed to suppliers the net is 300; a negative net means we owe more than we are
// owed.
void ReceivablesView::show_figures(const Json& results) {
    double receivables = results[0].is_number() ? results[0].get<double>() : 0.0;
    double payables = results[1].is_number() ? results[1].get<double>() : 0.0;
    m_receivables->setText(pair_text("لنا عند العملاء: ", "Customers owe: ") + qs(devices::format_currency(receivables)));
    m_payables->setText(pair_text("علينا للموردين: ", "We owe suppliers: ") + qs(devices::format_currency(payables)));
    m_net->setText(pair_text("صافي المركز: ", "Net position: ") + balance_text(receivables - payables));
    m_customer_rows = results[2];
    fill_table(m_customers, aging_columns(true), m_customer_rows);
    fill_table(m_suppliers, aging_columns(false), results[3]);
}

// Does nothing on the suppliers' tab, even if the customers' table still has a row chosen. The row
// number indexes m_customer_rows directly, so the table has to show the rows in the report's
// order. The right is not tested here but passed on, and load() is given as the callback to
// refresh the figures and both tables.
void ReceivablesView::collect_selected() {
    int row = chosen_row(m_customers);
    if (m_tabs->currentIndex() != 0 || row < 0 || row >= static_cast<int>(m_customer_rows.size())) return;
    collect_from_customer(this, may("customers_manage"), m_customer_rows[static_cast<size_t>(row)], page_opener,
                          [this] { load(); });
}

// Exports the tab in front, taking headers and cells as displayed, so the file carries the same
// language and rounding as the screen. The tab's text becomes the title. A cell without an item is
// written as an empty string, which keeps the later cells of that row under their own headers.
void ReceivablesView::export_current(bool as_pdf) {
    const bool customers = m_tabs->currentIndex() == 0;
    QTableWidget* table = customers ? m_customers : m_suppliers;
    ReportExport report{Json::array(), Json::array(), utf8(m_tabs->tabText(m_tabs->currentIndex()))};
    for (int c = 0; c < table->columnCount(); ++c) report.columns.push_back(utf8(table->horizontalHeaderItem(c)->text()));
    for (int r = 0; r < table->rowCount(); ++r) {
        Json cells = Json::array();
        for (int c = 0; c < table->columnCount(); ++c)
            cells.push_back(table->item(r, c) ? utf8(table->item(r, c)->text()) : std::string());
        report.rows.push_back(cells);
    }
    export_report(this, customers ? "customers_aging" : "suppliers_aging", as_pdf, std::move(report), choose_path);
}

}  // namespace orvessa::ui
