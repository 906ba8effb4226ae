// The production screen: figures, search, the orders table and its stage buttons.
#include "ui/production/production_view.hpp"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>
#include <vector>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"
#include "ui/hr/hr_widgets.hpp"
#include "ui/production/production_dialogs.hpp"
#include "ui/production/production_status.hpp"

namespace orvessa::ui::production {

namespace {

// The position here is the column number used in show_rows: 2 holds the status chip, 4 the
// stretching product name and 9 the buttons. Moving a heading means changing those numbers too.
const hr::HeaderTexts kHeaders = {{"رقم الأمر", "Order"},       {"التاريخ", "Created"},   {"الحالة", "Status"},
                                  {"الوصفة", "Recipe"},          {"المنتج", "Product"},     {"الكمية", "Quantity"},
                                  {"الهدر", "Waste"},            {"تكلفة الوحدة", "Unit cost"}, {"الإجمالي", "Total"},
                                  {"إجراءات", "Actions"}};

// The locale is fixed to English so that digits and separators don't change with the screen's
// language: 1234.5 with two decimals gives 1,234.50.
QString number_text(double value, int decimals) {
    QString text = QLocale(QLocale::English).toString(value, 'f', decimals);
    return text;
}

// Drops zeros that carry no meaning: 12.500 becomes 12.5, and 12.000 loses its zeros and then the
// point to become 12. The test for a point ends the loop there, so 100.000 stops at 100 and
// doesn't shrink to 1.
QString quantity_text(double value) {
    QString text = number_text(value, 3);
    while (text.contains('.') && (text.endsWith('0') || text.endsWith('.'))) text.chop(1);
    return text;
}

QTableWidgetItem* cell(const QString& text) { return new QTableWidgetItem(text); }

}  // namespace

// Builds the widgets first, then connects them, then loads. The order matters because load() reads
// m_search, and its answer writes to m_table and to the figure labels that build_figures creates.
ProductionView::ProductionView(const ScreenArgs& args) : BackofficeScreen(args, "screen_production") {
    add_title("إدارة التصنيع والإنتاج", "Manufacturing & Production");
    auto* subtitle = new QLabel(this);
    set_variant(subtitle, "caption");
    bind_pair(texts(), subtitle, "text", "أوامر الإنتاج من المسودة حتى الإقفال: المواد والتكاليف والقيود",
              "Production orders from draft to completion: materials, costs and entries");
    body()->addWidget(subtitle);
    body()->addWidget(build_figures());

    auto* top = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName("production_search");
    bind_pair(texts(), m_search, "placeholderText", "رقم الأمر أو اسم المنتج", "Order number or product name");
    top->addWidget(m_search, 1);
    QPushButton* variance = row_button(top, "production_variance", "تحليل التصنيع", "Production analysis", "plain");
    // In a button's text a single ampersand marks a shortcut letter, so it is doubled here to show
    // one. The report's window title has no such rule and uses one.
    QPushButton* open_orders = row_button(top, "production_open_orders", "الأوامر المفتوحة وWIP", "Open orders && WIP", "plain");
    QPushButton* refresh = row_button(top, "production_refresh", "تحديث", "Refresh", "plain");
    QPushButton* add = row_button(top, "production_new", "أمر إنتاج جديد", "New production order", "primary");
    body()->addLayout(top);

    m_table = hr::action_table(this, "production_table");
    body()->addWidget(m_table, 1);

    connect(m_search, &QLineEdit::returnPressed, this, [this] { load(); });
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });
    connect(add, &QPushButton::clicked, this, [this] { show_add_dialog(); });
    connect(variance, &QPushButton::clicked, this, [this] { show_variance(); });
    connect(open_orders, &QPushButton::clicked, this, [this] { show_open_orders(); });
    // The cells hold finished strings from pair_text, not bindings, so the rows have to be drawn
    // again from m_rows when texts change. Before the first answer m_rows is null and show_rows
    // returns at once.
    texts().bind_custom(this, [this] { show_rows(); });
    load();
}

// Creates the cards and, as a side effect, sets the label members that show_figures later writes
// to. It must run before the first load().
QWidget* ProductionView::build_figures() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QFrame* card = nullptr;
    // Holds the address of the label member, so the loop can store each new label in its own
    // member.
    struct Figure {
        QLabel** label;
        const char* name;
        const char* arabic;
        const char* english;
    };
    const Figure figures[] = {{&m_orders, "production_fig_orders", "أوامر آخر 30 يوم", "Orders (30 days)"},
                              {&m_produced, "production_fig_produced", "الإنتاج المنجز", "Produced"},
                              {&m_waste, "production_fig_waste", "الهدر المسجل", "Recorded waste"},
                              {&m_cost, "production_fig_cost", "تكلفة الإنتاج", "Production cost"},
                              {&m_unit_cost, "production_fig_unit_cost", "متوسط تكلفة الوحدة", "Average unit cost"}};
    // figure_card returns the label for the value and passes the surrounding frame back through
    // `card`, which is what goes into the row.
    for (const Figure& figure : figures) {
        *figure.label = hr::figure_card(row, texts(), card, figure.name, figure.arabic, figure.english);
        layout->addWidget(card);
    }
    return row;
}

// Fetches the orders and the figures in one batch, so both are refreshed by the same answer. It
// serves the first display, the search, the refresh button, reopening and the reload after a
// change.
void ProductionView::load() {
    Json branch = current_branch_id(context());
    // The search text is sent to the store, so rows are not filtered here. The 30 in the second
    // call goes with the "30 days" on the first card.
    run_calls({{"get_production_orders", Json::array({50, 0, branch, utf8(m_search->text())}), {}},
               {"get_production_dashboard", Json::array({branch, 30}), {}}},
              [this](const Json& results) {
                  // Stored before drawing, because show_rows takes its data from m_rows and is
                  // also called without a new answer.
                  m_rows = results[0];
                  show_rows();
                  show_figures(results[1]);
              });
}

void ProductionView::show_figures(const Json& dashboard) {
    // The count is read as a decimal number like the other figures, then cast so that it shows no
    // decimals.
    m_orders->setText(QString::number(static_cast<int64_t>(number_of(dashboard, "orders_count"))));
    m_produced->setText(quantity_text(number_of(dashboard, "produced_qty")));
    m_waste->setText(quantity_text(number_of(dashboard, "waste_qty")));
    m_cost->setText(hr::money_text(number_of(dashboard, "total_cost")));
    m_unit_cost->setText(hr::money_text(number_of(dashboard, "avg_unit_cost")));
}

// Rebuilds the whole table from m_rows without asking the store, so it can be repeated at will.
void ProductionView::show_rows() {
    if (!m_rows.is_array()) return;
    hr::reset_table(m_table, kHeaders, static_cast<int>(m_rows.size()));
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        const Json& row = m_rows[static_cast<size_t>(r)];
        std::string number = text_of(row, "production_number");
        // An order without a number is shown by its id: id 17 gives PRD-17.
        if (number.empty()) number = "PRD-" + json_text(column_value(row, "id"));
        std::string status = text_of(row, "status");
        auto* first = cell(qs(number));
        // Keeps the order's id on the row's first item, since the visible number may be a
        // different value.
        first->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(hr::id_of(row)));
        m_table->setItem(r, 0, first);
        // Sixteen characters keep an ISO-style stamp down to the minutes. Shorter or empty text
        // passes through unchanged.
        m_table->setItem(r, 1, cell(qs(text_of(row, "created_at").substr(0, 16))));
        m_table->setCellWidget(r, 2, hr::chip(m_table, status_text(status), status_colour(status)));
        m_table->setItem(r, 2, cell(qs(status)));  // the stored word under the chip, for sorting and tests
        // Version 3 shows as v3, and an order without a version shows a dash.
        Json version = column_value(row, "recipe_version_no");
        m_table->setItem(r, 3, cell(version.is_null() ? QStringLiteral("-") : "v" + qs(json_text(version))));
        m_table->setItem(r, 4, cell(qs(text_of(row, "product_name"))));
        m_table->setItem(r, 5, cell(quantity_text(number_of(row, "quantity_produced"))));
        m_table->setItem(r, 6, cell(quantity_text(number_of(row, "waste_quantity"))));
        m_table->setItem(r, 7, cell(number_text(number_of(row, "unit_cost"), 4)));
        m_table->setItem(r, 8, cell(hr::money_text(number_of(row, "total_cost"))));
        m_table->setCellWidget(r, 9, actions_for(row));
    }
    // The row's buttons take the width they need; the product's name gives way instead.
    m_table->horizontalHeader()->setStretchLastSection(false);
    // Measures the cells, so it has to come after the loop that fills them.
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
}

// Offers only the steps that fit the status. A draft can be released, issued, completed or
// cancelled; a released order loses Release; one with materials issued keeps Complete and Cancel.
// Completed, cancelled or unlisted words leave Details alone.
QWidget* ProductionView::actions_for(const Json& row) {
    int64_t id = hr::id_of(row);
    std::string status = text_of(row, "status");
    if (status.empty()) status = "draft";
    bool open = status == "draft" || status == "released" || status == "materials_issued";
    QPushButton* details = hr::cell_button(m_table, "production_details", pair_text("تفاصيل", "Details"), "plain");
    // The row is copied into the handler, because a reload replaces m_rows while the old buttons
    // may still exist.
    connect(details, &QPushButton::clicked, this, [this, row] { show_details(row); });
    std::vector<QPushButton*> buttons = {details};
    if (status == "draft") {
        auto* release = hr::cell_button(m_table, "production_release", pair_text("اعتماد", "Release"), "primary");
        connect(release, &QPushButton::clicked, this, [this, id] { run_stage(id, "release_production_order", {}); });
        buttons.push_back(release);
    }
    if (status == "draft" || status == "released") {
        auto* issue = hr::cell_button(m_table, "production_issue", pair_text("صرف المواد", "Issue materials"), "primary");
        connect(issue, &QPushButton::clicked, this, [this, id] { run_stage(id, "issue_production_materials", {}); });
        buttons.push_back(issue);
    }
    if (open) {
        auto* complete = hr::cell_button(m_table, "production_complete", pair_text("إقفال", "Complete"), "primary");
        // The screen completes with the automatic issue and takes the order's unit cost as the product's cost.
        connect(complete, &QPushButton::clicked, this, [this, id] {
            // Each inner pair starts with a string, so the JSON library builds an object from the
            // braces and not an array.
            run_stage(id, "complete_production_order", {{"update_cost_price", true}, {"auto_issue", true}});
        });
        auto* cancel = hr::cell_button(m_table, "production_cancel", pair_text("إلغاء", "Cancel"), "danger");
        connect(cancel, &QPushButton::clicked, this, [this, row] { show_cancel(row); });
        buttons.push_back(complete);
        buttons.push_back(cancel);
    }
    auto* holder = new QWidget(m_table);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(2, 2, 2, 2);
    for (QPushButton* button : buttons) {
        // The buttons were created on the table; moving them to the holder ties their lifetime to
        // this one cell.
        button->setParent(holder);
        layout->addWidget(button);
    }
    layout->addStretch();  // buttons keep their own width in a wide column
    return holder;
}

// Shared path of Release, Issue and Complete. On success it frees the order, tells the user and
// reloads, which also replaces the buttons with those of the new status.
void ProductionView::run_stage(int64_t order_id, const char* operation, Json kwargs) {
    // insert reports false when the id is already in the set. The entry is per order, so a running
    // release also blocks Complete on that order, while other orders can proceed.
    if (!m_running.insert(order_id).second) return;
    // Stages without options pass empty braces, which arrive as null; the store call is given an
    // empty object instead.
    run_calls(
        {{operation, Json::array({order_id}), kwargs.is_null() ? Json::object() : kwargs}},
        [this, order_id](const Json&) {
            m_running.erase(order_id);
            show_snack(this, pair_text("تم تحديث أمر الإنتاج", "The production order was updated"), SnackKind::Success);
            load();
        },
        [this, order_id](const QString&) { m_running.erase(order_id); });
}

bool ProductionView::show_add_dialog() {
    open_new_order_dialog(this, [this] { load(); });
    return true;
}

void ProductionView::show_details(const Json& row) { open_details_dialog(this, row); }

// Passes load as the callback, so the list can be refreshed from the store once the cancel dialog
// reports back.
void ProductionView::show_cancel(const Json& row) { open_cancel_dialog(this, row, [this] { load(); }); }

void ProductionView::show_variance() {
    // May be empty, in which case the report's export buttons ask for a path with a save dialog.
    open_variance_report(this, choose_export_path);
}

void ProductionView::show_open_orders() {
    open_open_orders_report(this, choose_export_path);
}

}  // namespace orvessa::ui::production
