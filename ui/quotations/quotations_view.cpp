/*
 * Lists quotations in a table and lets each row open its lines, become an invoice or be printed to
 * PDF. The constructor builds the widgets, and every change of search text or status goes through
 * load(), which queries the store and hands the rows to fill(). fill() rebuilds the whole table
 * and binds each row's buttons to that quotation's id, from which show_details(), convert() and
 * print() start. Store calls deliver their results to callbacks, and it is these callbacks that
 * touch the widgets. A successful conversion loads the list again, while printing leaves the list
 * as it is.
 */
#include "ui/quotations/quotations_view.hpp"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "devices/export/export_engine.hpp"
#include "devices/export/formatting.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "i18n/language.hpp"
#include "store/catalog/catalog_support.hpp"
#include "ui/common/row_text.hpp"
#include "store/core/store.hpp"
#include "ui/common/message_line.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {
namespace {

// The order here is the order of the columns on screen, so the header labels in the constructor
// must follow it. kColumns stays last because its value is the number of columns.
enum Column { kNumber, kDate, kCustomer, kItems, kTotal, kStatus, kActions, kColumns };

// Any status other than "converted", including an empty one, counts as open for the badge and the
// convert button.
bool is_converted(const Json& quotation) { return row_text(quotation, "status") == "converted"; }

// An empty currency code is passed on as no currency at all instead of as an empty code.
QString money(double amount, const std::string& currency) {
    return qs(devices::format_currency(amount, currency.empty() ? std::nullopt : std::optional<std::string>(currency)));
}

}  // namespace

QuotationsView::QuotationsView(const ScreenArgs& args) : BackofficeScreen(args, "quotations_view") {
    // Set ahead of the database check, so the member is filled on both paths out of the
    // constructor.
    document_opener = [](const std::filesystem::path& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
    };
    // Leaving here keeps m_table null, which is what load() tests, so reopening the screen without
    // a database does nothing.
    if (!context().db) {
        auto* missing = new QLabel(this);
        missing->setObjectName("quotations_no_store");
        bind_pair(texts(), missing, "text", "قاعدة البيانات غير متاحة", "Database is not available");
        body()->addWidget(missing);
        return;
    }
    auto* card = new QFrame(this);
    set_variant(card, "card");
    auto* column = new QVBoxLayout(card);
    auto* title = new QLabel(card);
    title->setObjectName("screen_title");
    bind_pair(texts(), title, "text", "عروض الأسعار", "Quotations");
    column->addWidget(title);
    auto* top = new QHBoxLayout();
    m_search = new QLineEdit(card);
    m_search->setObjectName("quotations_search");
    bind_pair(texts(), m_search, "placeholderText", "بحث برقم العرض أو اسم العميل", "Search by quotation number or customer");
    m_status = new QComboBox(card);
    m_status->setObjectName("quotations_status");
    // The item data holds the filter value and the visible text stays empty until the binding
    // below fills it by index. The order of this list and the indexes 0 to 2 must therefore change
    // together. The empty value stands for all quotations.
    for (const char* status : {"", "open", "converted"}) m_status->addItem(QString(), status);
    texts().bind_custom(m_status, [this] {
        m_status->setItemText(0, pair_text("الكل", "All"));
        m_status->setItemText(1, pair_text("مفتوح", "Open"));
        m_status->setItemText(2, pair_text("محول", "Converted"));
    });
    top->addWidget(m_search, 1);
    top->addWidget(m_status);
    QPushButton* refresh = row_button(top, "quotations_refresh", "تحديث", "Refresh", "plain");
    column->addLayout(top);
    m_message = new QLabel(card);
    m_message->setObjectName("quotations_message");
    m_message->setWordWrap(true);
    m_message->hide();
    column->addWidget(m_message);
    m_table = new QTableWidget(0, kColumns, card);
    m_table->setObjectName("quotations_table");
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Must come after the call that stretches all sections, since that call would overwrite this
    // column's own mode. The buttons keep their natural width and the other columns share the
    // rest.
    m_table->horizontalHeader()->setSectionResizeMode(kActions, QHeaderView::ResizeToContents);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    column->addWidget(m_table, 1);
    body()->addWidget(card, 1);
    // Badges, buttons and amounts in the rows are plain text chosen when fill() runs, not bound
    // texts. Relabelling the header alone would leave them in the former language, so the rows are
    // loaded again too.
    texts().bind_custom(m_table, [this] {
        m_table->setHorizontalHeaderLabels({pair_text("رقم العرض", "Number"), pair_text("التاريخ", "Date"),
                                            pair_text("العميل", "Customer"), pair_text("العدد", "Items"),
                                            pair_text("الإجمالي", "Total"), pair_text("الحالة", "Status"),
                                            pair_text("إجراءات", "Actions")});
        load();
    });
    // Connected after the widgets are filled: adding the first status item moves the combo box's
    // index from -1 to 0, which would otherwise already trigger a load.
    connect(m_search, &QLineEdit::textChanged, this, [this] { load(); });
    connect(m_status, &QComboBox::currentIndexChanged, this, [this] { load(); });
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });
}

void QuotationsView::say(const QString& text, SnackKind kind) {
    show_message_line(m_message, text, kind);
}

// Reads both filters from the widgets at the moment of the call, so callers only need to change a
// widget and call this. A failure shows a message and leaves the rows already in the table.
void QuotationsView::load() {
    if (!m_table) return;
    const std::string status = utf8(m_status->currentData().toString());
    // The "all" choice has empty item data and is sent as null, while "open" and "converted" are
    // sent as they are.
    Json args = Json::array({status.empty() ? Json(nullptr) : Json(status), utf8(m_search->text()), 500});
    run_calls({{"get_quotations", args, {}}}, [this](const Json& results) { fill(results[0]); },
              [this](const QString& message) { say("❌ " + message, SnackKind::Failure); });
}

void QuotationsView::fill(const Json& quotations) {
    // Going through zero rows drops the old items and cell widgets, so no button bound to an
    // earlier quotation survives the refill.
    m_table->setRowCount(0);
    m_table->setRowCount(static_cast<int>(quotations.size()));
    for (int row = 0; row < static_cast<int>(quotations.size()); ++row) {
        const Json& quotation = quotations[static_cast<size_t>(row)];
        const int64_t id = quotation["id"].get<int64_t>();
        // The table takes ownership of each item. For the date only the first 16 characters are
        // kept, so "2024-03-05 14:30:12" would show as "2024-03-05 14:30"; a shorter text stays
        // whole.
        auto set = [this, row](int column, const QString& text) { m_table->setItem(row, column, new QTableWidgetItem(text)); };
        set(kNumber, qs(row_text(quotation, "quotation_number")));
        set(kDate, qs(row_text(quotation, "created_at").substr(0, 16)));
        const std::string customer = row_text(quotation, "customer_name");
        set(kCustomer, customer.empty() ? qs("-") : qs(customer));
        set(kItems, QString::number(static_cast<int64_t>(commerce::row_number(quotation, "items_count"))));
        set(kTotal, money(commerce::row_number(quotation, "total"), row_text(quotation, "currency_code")));
        const bool converted = is_converted(quotation);
        auto* badge = new QLabel(converted ? pair_text("محول", "Converted") : pair_text("مفتوح", "Open"), m_table);
        badge->setAlignment(Qt::AlignCenter);
        set_variant(badge, converted ? "badge_success" : "badge_warning");
        m_table->setCellWidget(row, kStatus, badge);

        auto* actions = new QWidget(m_table);
        actions->setObjectName("quotation_actions_" + QString::number(id));
        auto* buttons = new QHBoxLayout(actions);
        buttons->setContentsMargins(2, 0, 2, 0);
        auto* details = new QPushButton(pair_text("التفاصيل", "Details"), actions);
        details->setObjectName("quotation_details");
        auto* convert_button = new QPushButton(pair_text("تحويل لفاتورة", "Convert to invoice"), actions);
        convert_button->setObjectName("quotation_convert");
        set_variant(convert_button, "primary");
        // A converted quotation keeps its button but greyed out, so it can't be converted a second
        // time from this list.
        convert_button->setEnabled(!converted);
        auto* print_button = new QPushButton(pair_text("طباعة", "Print"), actions);
        print_button->setObjectName("quotation_print");
        // The handlers capture the id and not the row, because row numbers may refer to another
        // quotation after the next load.
        connect(details, &QPushButton::clicked, this, [this, id] { show_details(id); });
        connect(convert_button, &QPushButton::clicked, this, [this, id] { convert(id); });
        connect(print_button, &QPushButton::clicked, this, [this, id] { print(id); });
        for (QPushButton* button : {details, convert_button, print_button}) buttons->addWidget(button);
        m_table->setCellWidget(row, kActions, actions);
    }
}

void QuotationsView::show_details(int64_t quotation_id) {
    // The single call returns a pair: the header at index 0 and the array of lines at index 1.
    // Both references point into results, so everything the dialog shows is copied into widgets
    // before the callback ends.
    run_calls({{"get_quotation_with_items", Json::array({quotation_id}), {}}}, [this](const Json& results) {
        const Json& header = results[0][0];
        const Json& lines = results[0][1];
        const std::string currency = row_text(header, "currency_code");
        auto* dialog = new QDialog(this);
        dialog->setObjectName("quotation_details_dialog");
        // open() below returns at once, so the dialog lives on the heap and deletes itself when
        // closed.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(qs(row_text(header, "quotation_number")));
        dialog->setMinimumWidth(560);
        auto* column = new QVBoxLayout(dialog);
        const std::string customer = row_text(header, "customer_name");
        column->addWidget(new QLabel(pair_text("العميل: ", "Customer: ") + qs(customer.empty() ? "-" : customer), dialog));
        column->addWidget(new QLabel(pair_text("الإجمالي: ", "Total: ") + money(commerce::row_number(header, "total"), currency), dialog));
        auto* table = new QTableWidget(static_cast<int>(lines.size()), 4, dialog);
        table->setObjectName("quotation_lines");
        table->setHorizontalHeaderLabels({pair_text("المنتج", "Product"), pair_text("الكمية", "Quantity"),
                                          pair_text("سعر الوحدة", "Unit price"), pair_text("الإجمالي", "Total")});
        table->verticalHeader()->setVisible(false);
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        for (int row = 0; row < static_cast<int>(lines.size()); ++row) {
            const Json& line = lines[static_cast<size_t>(row)];
            table->setItem(row, 0, new QTableWidgetItem(qs(row_text(line, "product_name"))));
            // Up to ten significant digits without trailing zeros: 3 shows as "3" and 2.5 as
            // "2.5".
            table->setItem(row, 1, new QTableWidgetItem(QString::number(commerce::row_number(line, "quantity"), 'g', 10)));
            table->setItem(row, 2, new QTableWidgetItem(money(commerce::row_number(line, "unit_price"), currency)));
            table->setItem(row, 3, new QTableWidgetItem(money(commerce::row_number(line, "total"), currency)));
        }
        column->addWidget(table);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
        // The Close button has the reject role, so the box reports it through rejected and not
        // accepted.
        connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        column->addWidget(buttons);
        dialog->open();
    });
}

void QuotationsView::convert(int64_t quotation_id) {
    // With no current user the call receives user id 1.
    const int64_t user = context().current_user ? context().current_user->id : 1;
    run_calls({{"convert_quotation_to_invoice", Json::array({quotation_id, user}), {}}},
              [this](const Json&) {
                  say(pair_text("✅ تم تحويل عرض السعر لفاتورة", "✅ Quotation converted to invoice"), SnackKind::Success);
                  // Loading again gives the row its converted badge and disables its button; with
                  // the "open" filter set, the row is expected to drop out of the list.
                  load();
              },
              [this](const QString& message) { say("❌ " + message, SnackKind::Failure); });
}

void QuotationsView::print(int64_t quotation_id) {
    // Store, actor and language are read here and copied into the work, which captures neither
    // this nor a widget. The language is fixed once, so title, column names and total row agree
    // even if it is switched meanwhile.
    Store* store = context().db;
    Actor actor = context().actor();
    const bool english = i18n::is_english();
    run_work(
        [store, actor, quotation_id, english]() -> Json {
            Json read = store->call(actor, "get_quotation_with_items", Json::array({quotation_id}), Json::object());
            const Json& header = read[0];
            const std::string currency = row_text(header, "currency_code");
            Json rows = Json::array();
            for (const Json& line : read[1])
                rows.push_back(Json::array({row_text(line, "product_name"), devices::format_number(commerce::row_number(line, "quantity"), 3),
                                            devices::format_currency(commerce::row_number(line, "unit_price"), currency),
                                            devices::format_currency(commerce::row_number(line, "total"), currency)}));
            // The total is taken from the quotation's header, not summed from the lines.
            const std::string total = devices::format_currency(commerce::row_number(header, "total"), currency);
            // The two empty cells keep this closing row at four columns, with the amount under the
            // line totals.
            rows.push_back(Json::array({english ? "Total" : "الإجمالي", "", "", total}));
            const std::string number = row_text(header, "quotation_number");
            const std::string customer = row_text(header, "customer_name");
            Json columns = english ? Json::array({"Product", "Quantity", "Unit price", "Total"})
                                   : Json::array({"المنتج", "الكمية", "سعر الوحدة", "الإجمالي"});
            // Number 12 with customer "Corner Shop" gives "Quotation 12 - Corner Shop"; without a
            // customer it is just "Quotation 12". The file is named after the number alone, here
            // "12.pdf".
            const std::string title = (english ? "Quotation " : "عرض سعر ") + number +
                                      (customer.empty() ? "" : (english ? " - " : " - ") + customer);
            devices::ExportResult result = devices::ExportEngine::to_pdf(rows, number + ".pdf", title, columns, nullptr);
            // path_or_message holds a path only on success. Throwing on failure keeps an error
            // text from being returned as a path and opened as a document.
            if (!result.success) throw std::runtime_error(result.path_or_message);
            return result.path_or_message;
        },
        [this](const Json& path) {
            // The path is kept as a dynamic property, so the last printout can be read from
            // outside even when no opener is set.
            setProperty("last_print", qs(path.get<std::string>()));
            if (document_opener) document_opener(path.get<std::string>());
        },
        [this](const QString& message) { say("❌ " + message, SnackKind::Failure); });
}

}  // namespace orvessa::ui
