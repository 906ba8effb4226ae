/*
 * Turns scanned codes or typed names into table rows and the rows into the items of a stock
 * document. add_code() finds the product, then its quantity in the branch, and put_line() writes
 * the row. The table itself holds the state: the product id sits in the first cell's user data and
 * the numbers are read back from cell text. A count edit goes through itemChanged to
 * update_difference(), and code that fills cells blocks that signal.
 */
#include "ui/backoffice/stock_lines_editor.hpp"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "ui/common/backoffice_screen.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// The order matches the header labels set in the constructor. Difference exists only in Count
// mode; a Move table has four columns and ends at Entered.
enum CountColumn { Product, Code, Book, Entered, Difference };

double cell_number(const QTableWidget* table, int row, int column, bool* ok = nullptr) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().trimmed().toDouble(ok) : (ok ? (*ok = false, 0.0) : 0.0);
}

}  // namespace

StockLinesEditor::StockLinesEditor(BackofficeScreen* screen, Mode mode, std::function<int64_t()> branch)
    : QWidget(screen), m_screen(screen), m_mode(mode), m_branch(std::move(branch)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* entry = new QHBoxLayout;
    m_code = new QLineEdit(this);
    m_code->setObjectName("line_code");
    m_code->setPlaceholderText(pair_text("امسح الباركود أو اكتب اسم المنتج ثم Enter", "Scan a barcode or type a name, then Enter"));
    auto* add = new QPushButton(pair_text("➕ إضافة", "➕ Add"), this);
    add->setObjectName("add_line_button");
    set_variant(add, "plain");
    auto* remove = new QPushButton(pair_text("حذف السطر", "Remove line"), this);
    remove->setObjectName("remove_line_button");
    set_variant(remove, "plain");
    entry->addWidget(m_code, 1);
    entry->addWidget(add);
    entry->addWidget(remove);
    layout->addLayout(entry);
    m_table = new QTableWidget(0, mode == Mode::Count ? 5 : 4, this);
    m_table->setObjectName("stock_lines");
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    if (mode == Mode::Count)
        m_table->setHorizontalHeaderLabels({pair_text("المنتج", "Product"), pair_text("الباركود", "Barcode"),
                                            pair_text("الكمية المسجلة", "Book quantity"),
                                            pair_text("الكمية المعدودة", "Counted"), pair_text("الفرق", "Difference")});
    else
        m_table->setHorizontalHeaderLabels({pair_text("المنتج", "Product"), pair_text("الباركود", "Barcode"),
                                            pair_text("المتاح في الفرع المرسل", "Available at sender"),
                                            pair_text("الكمية المحولة", "Quantity to move")});
    layout->addWidget(m_table, 1);

    // Enter and the Add button share this, and an empty field does nothing.
    auto submit = [this] {
        QString code = m_code->text().trimmed();
        if (!code.isEmpty()) add_code(code);
    };
    connect(m_code, &QLineEdit::returnPressed, this, submit);
    connect(add, &QPushButton::clicked, this, submit);
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_table->currentRow() >= 0) m_table->removeRow(m_table->currentRow());
    });
    // Reacts to the Entered column alone, so changes to other cells start no calculation.
    connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_mode == Mode::Count && item->column() == Entered) update_difference(item->row());
    });
}

// Works in two rounds: first the product, by barcode and by search together, then its quantity in
// the branch. The row is added only after the second answer.
void StockLinesEditor::add_code(const QString& code) {
    std::string text = utf8(code);
    // Read once and captured, so the search and the quantity read use the same branch even if the
    // choice changes in between.
    int64_t branch = m_branch();
    m_screen->run_calls(
        {{"get_product_by_barcode", Json::array({text}), Json::object()},
         {"get_products_page", Json::array(), {{"search_text", text}, {"limit", 1}, {"branch_id", branch}}}},
        [this, branch](const Json& results) {
            Json product = results[0];
            // An exact barcode wins; the search, limited to one row, counts only when no barcode
            // matched.
            if (product.is_null() && !results[1]["rows"].empty()) product = results[1]["rows"][0];
            if (product.is_null()) {
                show_snack(this, pair_text("المنتج غير موجود", "Product not found"), SnackKind::Warning);
                return;
            }
            int64_t id = product["id"].get<int64_t>();
            // A product already listed gets no second row. Its Entered cell is selected instead,
            // the typed code stays in the field and line_added is not emitted.
            for (int r = 0; r < m_table->rowCount(); ++r)
                if (row_id(m_table, r) == id) {
                    m_table->setCurrentCell(r, Entered);
                    return;
                }
            m_screen->run_calls({{"get_branch_stock_quantity", Json::array({id, branch}), Json::object()}},
                                [this, product](const Json& quantity) {
                                    // A quantity that is not a number, such as null, is shown as
                                    // 0.
                                    put_line(product, quantity[0].is_number() ? quantity[0].get<double>() : 0.0);
                                    m_code->clear();
                                    emit line_added();
                                });
        });
}

void StockLinesEditor::put_line(const Json& product, double quantity) {
    // Each setItem would otherwise raise itemChanged while the row is still half built.
    const QSignalBlocker quiet(m_table);
    int row = m_table->rowCount();
    m_table->insertRow(row);
    auto fixed = [](const QString& text) {
        auto* item = new QTableWidgetItem(text);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        return item;
    };
    m_table->setItem(row, Product, fixed(value_text(product["name"])));
    // row_id() reads the product id back from here, both for the duplicate check and for items().
    m_table->item(row, Product)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(product["id"].get<int64_t>()));
    m_table->setItem(row, Code, fixed(value_text(product.value("barcode", Json(nullptr)))));
    m_table->setItem(row, Book, fixed(value_text(Json(quantity))));
    // A count starts at the book quantity: with 12 in the book, Entered shows 12 and the
    // difference 0, and an untouched line is posted as 12 counted. A move starts empty and is left
    // out until a number is typed.
    m_table->setItem(row, Entered, new QTableWidgetItem(m_mode == Mode::Count ? value_text(Json(quantity)) : QString()));
    if (m_mode == Mode::Count) m_table->setItem(row, Difference, fixed("0"));
    m_table->setCurrentCell(row, Entered);
}

// Entered minus Book: 9.5 counted against 12 gives -2.5, so a shortage is negative. Text that is
// no number empties the cell.
void StockLinesEditor::update_difference(int line) {
    bool ok = false;
    double entered = cell_number(m_table, line, Entered, &ok);
    const QSignalBlocker quiet(m_table);
    if (auto* item = m_table->item(line, Difference))
        item->setText(ok ? value_text(Json(entered - cell_number(m_table, line, Book))) : QString());
}

// The signal is left unblocked on purpose, so a count updates its difference as if the user had
// typed. The line must exist, as its cell is used without a check.
void StockLinesEditor::set_entered(int line, double value) {
    m_table->item(line, Entered)->setText(value_text(Json(value)));
}

// A count keeps a 0, since finding nothing is a valid count, and keeps lines without a difference.
// A move keeps only quantities above 0. Unreadable entries are skipped in both.
Json StockLinesEditor::items() const {
    Json items = Json::array();
    for (int r = 0; r < m_table->rowCount(); ++r) {
        bool ok = false;
        double entered = cell_number(m_table, r, Entered, &ok);
        if (!ok) continue;
        if (m_mode == Mode::Count)
            items.push_back({{"product_id", row_id(m_table, r)}, {"expected", cell_number(m_table, r, Book)}, {"actual", entered}});
        else if (entered > 0)
            items.push_back({{"product_id", row_id(m_table, r)}, {"quantity", entered}});
    }
    return items;
}

int StockLinesEditor::line_count() const { return m_table->rowCount(); }

// Removes the rows but keeps the columns and their headers.
void StockLinesEditor::clear() { m_table->setRowCount(0); }

// Sends one call per row, in row order, so results[r] belongs to row r. Only the Book column is
// rewritten; what the user entered stays.
void StockLinesEditor::refresh_quantities() {
    std::vector<StoreCall> calls;
    for (int r = 0; r < m_table->rowCount(); ++r)
        calls.push_back({"get_branch_stock_quantity", Json::array({row_id(m_table, r), m_branch()}), Json::object()});
    if (calls.empty()) return;
    m_screen->run_calls(std::move(calls), [this](const Json& results) {
        for (int r = 0; r < m_table->rowCount() && r < static_cast<int>(results.size()); ++r) {
            {
                // The block ends before the difference is worked out, which is done by a direct
                // call and not through the signal.
                const QSignalBlocker quiet(m_table);
                m_table->item(r, Book)->setText(value_text(results[r]));
            }
            // With 9 entered and a new book quantity of 15, the difference becomes -6.
            if (m_mode == Mode::Count) update_difference(r);
        }
    });
}

}  // namespace orvessa::ui
