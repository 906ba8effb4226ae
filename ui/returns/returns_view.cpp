#include "ui/returns/returns_view.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <nlohmann/json.hpp>

#include "devices/export/export_engine.hpp"
#include "i18n/language.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "store/core/errors.hpp"
#include "store/core/store.hpp"
#include "ui/common/background.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"
#include "store/core/row_values.hpp"

namespace orvessa::ui {
namespace {

constexpr int kHistoryRows = 50;

std::optional<int64_t> id_of(const Json& row, const char* key) {
    auto found = row.find(key);
    if (found == row.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<int64_t>();
}

std::string fixed2(double value) { return QString::number(value, 'f', 2).toStdString(); }

// The refusal as the store words it, in the current language when it has an English text.
std::string error_text(const std::exception& error) {
    if (auto* refused = dynamic_cast<const UserError*>(&error))
        if (!refused->english().empty() && i18n::is_english()) return refused->english();
    return error.what();
}

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    set_variant(frame, "card");
    return frame;
}

}  // namespace

// A found invoice with its lines and what earlier returns already took of each product.
struct ReturnsView::FoundInvoice {
    Json invoice;
    Json lines = Json::array();
    std::map<int64_t, double> returned;

    InvoiceFacts facts() const {
        InvoiceFacts facts;
        facts.id = id_of(invoice, "id").value_or(0);
        facts.number = text_of(invoice, "invoice_number");
        facts.barcode = text_of(invoice, "invoice_barcode");
        if (facts.barcode.empty()) facts.barcode = "RET-" + facts.number;
        facts.created_at = text_of(invoice, "created_at").substr(0, 16);
        facts.currency_code = text_of(invoice, "currency_code");
        if (facts.currency_code.empty()) facts.currency_code = "ILS";
        facts.total = number_of(invoice, "total");
        facts.tax_rate = number_of(invoice, "tax_rate");
        facts.exchange_rate = number_of(invoice, "exchange_rate", 1.0);
        facts.customer_id = id_of(invoice, "customer_id");
        return facts;
    }
};

ReturnsView::ReturnsView(WindowContext& context, QWidget* parent) : Screen(parent), m_context(context) {
    document_opener = [](const std::filesystem::path& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
    };
    setObjectName("returns_view");
    m_texts = new i18n::TextBindings(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(build_search_card());
    layout->addWidget(build_history_card(), 1);
    scroll->setWidget(page);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // Texts built from data follow a language switch too.
    m_texts->bind_custom(this, [this] {
        if (m_invoice) show_invoice_box();
        show_total(m_gross);
        load_history();
    });  // applied at once too: the history loads now
}

QWidget* ReturnsView::build_search_card() {
    QFrame* box = card(this);
    auto* layout = new QVBoxLayout(box);
    auto* title = new QLabel(box);
    title->setObjectName("returns_title");
    m_texts->bind_key(title, "text", "returns");
    layout->addWidget(title);

    auto* search_row = new QHBoxLayout();
    m_search = new QLineEdit(box);
    m_search->setObjectName("returns_search");
    bind_pair(*m_texts, m_search, "placeholderText", "امسح باركود الإرجاع من الإيصال أو اكتب رقم الفاتورة",
              "Scan the receipt's return barcode or type the invoice number");
    bind_pair(*m_texts, m_search, "toolTip", "رقم الفاتورة أو الباركود", "Invoice number or barcode");
    auto* search_button = new QPushButton(box);
    search_button->setObjectName("returns_search_button");
    set_variant(search_button, "primary");
    m_texts->bind_key(search_button, "text", "search");
    search_row->addWidget(m_search, 1);
    search_row->addWidget(search_button);
    layout->addLayout(search_row);
    connect(m_search, &QLineEdit::returnPressed, this, &ReturnsView::search);
    connect(search_button, &QPushButton::clicked, this, &ReturnsView::search);

    m_invoice_box = new QFrame(box);
    m_invoice_box->setObjectName("returns_invoice_box");
    auto* invoice_layout = new QGridLayout(m_invoice_box);
    m_invoice_number = new QLabel(m_invoice_box);
    m_invoice_number->setObjectName("returns_invoice_number");
    QFont bold = m_invoice_number->font();
    bold.setBold(true);
    m_invoice_number->setFont(bold);
    m_return_barcode = new QLabel(m_invoice_box);
    m_return_barcode->setObjectName("returns_return_barcode");
    m_invoice_date = new QLabel(m_invoice_box);
    m_invoice_total = new QLabel(m_invoice_box);
    m_invoice_total->setObjectName("returns_invoice_total");
    invoice_layout->addWidget(m_invoice_number, 0, 0);
    invoice_layout->addWidget(m_return_barcode, 0, 1);
    invoice_layout->addWidget(m_invoice_date, 1, 0);
    invoice_layout->addWidget(m_invoice_total, 1, 1);
    m_invoice_box->setVisible(false);
    layout->addWidget(m_invoice_box);

    m_line_list = new QWidget(box);
    m_line_list->setObjectName("returns_lines");
    m_line_layout = new QVBoxLayout(m_line_list);
    m_line_layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_line_list);

    auto* choice_row = new QHBoxLayout();
    auto* reason_column = new QVBoxLayout();
    auto* reason_label = new QLabel(box);
    m_texts->bind_key(reason_label, "text", "return_reason");
    m_reason = new QPlainTextEdit(box);
    m_reason->setObjectName("return_reason");
    m_reason->setMaximumHeight(70);
    reason_column->addWidget(reason_label);
    reason_column->addWidget(m_reason);
    auto* method_column = new QVBoxLayout();
    auto* method_label = new QLabel(box);
    m_texts->bind_key(method_label, "text", "refund_method");
    m_refund_method = new QComboBox(box);
    m_refund_method->setObjectName("refund_method");
    m_refund_method->addItem(QString(), "cash");
    m_refund_method->addItem(QString(), "credit");
    m_texts->bind_custom(m_refund_method, [this] {
        m_refund_method->setItemText(0, key_text("cash_payment"));
        m_refund_method->setItemText(1, key_text("credit_payment"));
    });
    method_column->addWidget(method_label);
    method_column->addWidget(m_refund_method);
    method_column->addStretch();
    choice_row->addLayout(reason_column, 2);
    choice_row->addLayout(method_column, 1);
    layout->addLayout(choice_row);

    m_message = new QLabel(box);
    m_message->setObjectName("returns_message");
    m_message->setWordWrap(true);
    m_message->setVisible(false);
    layout->addWidget(m_message);

    auto* total_row = new QHBoxLayout();
    m_total = new QLabel(box);
    m_total->setObjectName("return_total");
    m_total->setFont(bold);
    m_create = new QPushButton(box);
    m_create->setObjectName("create_return_button");
    set_variant(m_create, "primary");
    m_texts->bind_key(m_create, "text", "create_return");
    m_print_last = new QPushButton(box);
    m_print_last->setObjectName("print_return_button");
    set_variant(m_print_last, "plain");
    bind_pair(*m_texts, m_print_last, "text", "🖨️ طباعة المرتجع", "🖨️ Print return");
    m_print_last->setVisible(false);  // until a return is made here
    total_row->addWidget(m_total, 1);
    total_row->addWidget(m_print_last);
    total_row->addWidget(m_create);
    layout->addLayout(total_row);
    connect(m_create, &QPushButton::clicked, this, &ReturnsView::create);
    connect(m_print_last, &QPushButton::clicked, this, &ReturnsView::print_last_return);
    return box;
}

QWidget* ReturnsView::build_history_card() {
    QFrame* box = card(this);
    auto* layout = new QVBoxLayout(box);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(box);
    m_texts->bind_key(title, "text", "returns");
    auto* refresh = new QPushButton(box);
    refresh->setObjectName("returns_refresh");
    set_variant(refresh, "plain");
    m_texts->bind_key(refresh, "text", "refresh");
    header->addWidget(title);
    header->addStretch();
    header->addWidget(refresh);
    layout->addLayout(header);
    connect(refresh, &QPushButton::clicked, this, &ReturnsView::load_history);

    m_history = new QTableWidget(0, 5, box);
    m_history->setObjectName("returns_history");
    m_history->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_history->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_history->verticalHeader()->setVisible(false);
    m_history->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_history->setMinimumHeight(220);
    m_texts->bind_custom(m_history, [this] {
        m_history->setHorizontalHeaderLabels({key_text("return_number"), key_text("invoice_number"),
                                              pair_text("العميل", "Customer"), key_text("total"),
                                              key_text("invoice_date")});
    });
    layout->addWidget(m_history);
    return box;
}

std::string ReturnsView::amount(double value) const { return fixed2(value) + " " + m_currency; }

void ReturnsView::say(const QString& text, SnackKind kind) {
    static const char* variants[] = {"success_text", "error", "warning_text", "info_text"};
    m_message->setText(text);
    set_variant(m_message, variants[static_cast<int>(kind)]);
    m_message->setVisible(true);
    show_snack(this, text, kind);
}

void ReturnsView::search() {
    QString text = m_search->text().trimmed();
    if (text.isEmpty()) {
        say(pair_text("الرجاء إدخال رقم الفاتورة أو الباركود", "Please enter an invoice number or barcode"),
            SnackKind::Warning);
        return;
    }
    Store* db = m_context.db;
    Actor actor = m_context.actor();
    std::string code = utf8(text);
    run_in_background(this, [this, db, actor, code]() -> std::function<void()> {
        FoundInvoice found;
        std::string failure;
        try {
            found.invoice = db->call(actor, "get_invoice_by_barcode", Json::array({code}), Json::object());
            if (found.invoice.is_null())
                found.invoice = db->call(actor, "get_invoice_by_number", Json::array({code}), Json::object());
            if (!found.invoice.is_null()) {
                int64_t invoice_id = found.invoice["id"].get<int64_t>();
                found.lines = db->call(actor, "get_invoice_items", Json::array({invoice_id}), Json::object());
                found.returned = returned_by_product(
                    db->call(actor, "get_returned_quantities", Json::array({invoice_id}), Json::object()));
            }
        } catch (const std::exception& error) {
            failure = error_text(error);
        }
        return [this, found = std::move(found), failure] {
            if (!failure.empty()) {
                say(key_text("error") + ": " + qs(failure), SnackKind::Failure);
            } else if (found.invoice.is_null()) {
                clear_invoice();
                say(pair_text("لم يتم العثور على فاتورة بهذا الرقم أو الباركود",
                              "No invoice was found with this number or barcode"),
                    SnackKind::Failure);
            } else {
                m_message->setVisible(false);
                show_invoice(found);
            }
        };
    });
}

void ReturnsView::show_invoice_box() {
    m_invoice_number->setText(key_text("invoice_number") + ": " + qs(m_invoice->number));
    m_return_barcode->setText(pair_text("باركود الإرجاع", "Return barcode") + ": " + qs(m_invoice->barcode));
    m_invoice_date->setText(key_text("invoice_date") + ": " + qs(m_invoice->created_at));
    m_invoice_total->setText(pair_text("إجمالي الفاتورة", "Invoice total") + ": " + qs(amount(m_invoice->total)));
    m_invoice_box->setVisible(true);
}

void ReturnsView::show_invoice(const FoundInvoice& found) {
    m_invoice = found.facts();
    show_invoice_box();
    // Credit goes on a customer's account: a sale without a customer is refunded in cash.
    bool has_customer = m_invoice->customer_id.has_value();
    if (!has_customer) m_refund_method->setCurrentIndex(0);
    m_refund_method->setEnabled(has_customer);
    while (QLayoutItem* item = m_line_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rows.clear();
    m_lines.clear();
    std::map<int64_t, double> left_of_product;
    for (const Json& line : found.lines) {
        int64_t product = id_of(line, "product_id").value_or(0);
        left_of_product[product] += number_of(line, "quantity");
    }
    for (auto& [product, left] : left_of_product) left = std::max(0.0, left - (found.returned.count(product) ? found.returned.at(product) : 0.0));

    for (const Json& line : found.lines) {
        ReturnLineChoice choice;
        choice.product_id = id_of(line, "product_id").value_or(0);
        choice.sold = number_of(line, "quantity");
        choice.unit_price = number_of(line, "unit_price");
        double left = left_of_product[choice.product_id];
        choice.quantity_text = QString::number(std::floor(std::min(choice.sold, left))).toStdString();

        auto* row = new QWidget(m_line_list);
        row->setObjectName("return_line_row");
        row->setProperty("product_id", QVariant::fromValue<qlonglong>(choice.product_id));
        auto* row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(0, 0, 0, 0);
        auto* tick = new QCheckBox(row);
        tick->setObjectName("return_line_tick");
        auto* remaining = new QLabel(row);
        remaining->setObjectName("return_line_remaining");
        auto* quantity_label = new QLabel(row);
        auto* quantity = new QLineEdit(qs(choice.quantity_text), row);
        quantity->setObjectName("return_line_quantity");
        quantity->setMaximumWidth(90);
        m_texts->bind_custom(row, [tick, remaining, quantity_label, line, choice, left] {
            tick->setText(qs(text_of(line, "product_name")) + " - " + key_text("quantity") + ": " +
                          QString::number(choice.sold) + " - " + key_text("price") + ": " +
                          qs(fixed2(choice.unit_price)));
            remaining->setText(pair_text("المتبقي للإرجاع", "Left to return") + ": " + QString::number(left));
            quantity_label->setText(key_text("quantity") + ": ");
        });
        // A product already returned in full cannot come back again.
        row->setEnabled(left > 0);
        row_layout->addWidget(tick, 1);
        row_layout->addWidget(remaining);
        row_layout->addWidget(quantity_label);
        row_layout->addWidget(quantity);
        m_line_layout->addWidget(row);
        connect(tick, &QCheckBox::toggled, this, [this] { recompute(); });
        connect(quantity, &QLineEdit::textChanged, this, [this] { recompute(); });
        m_rows.push_back({tick, quantity});
        m_lines.push_back(choice);
    }
    recompute();
}

void ReturnsView::clear_invoice() {
    m_invoice.reset();
    m_invoice_box->setVisible(false);
    while (QLayoutItem* item = m_line_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rows.clear();
    m_lines.clear();
    m_refund_method->setEnabled(true);
    m_refund_method->setCurrentIndex(0);
    show_total(0);
}

std::vector<ReturnLineChoice> ReturnsView::choices() const {
    std::vector<ReturnLineChoice> lines = m_lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        lines[i].ticked = m_rows[i].tick->isChecked();
        lines[i].quantity_text = utf8(m_rows[i].quantity->text());
    }
    return lines;
}

void ReturnsView::recompute() { show_total(return_figures(choices(), m_invoice ? m_invoice->tax_rate : 0.0).gross); }

void ReturnsView::show_total(double gross) {
    m_gross = gross;
    std::string shown = !m_invoice && gross == 0 ? fixed2(0) : amount(gross);
    m_total->setText(key_text("total_return") + ": " + qs(shown));
}

void ReturnsView::create() {
    if (!m_invoice) {
        say(pair_text("ابحث عن الفاتورة أولاً", "Search for the invoice first"), SnackKind::Warning);
        return;
    }
    std::vector<ReturnLineChoice> lines = choices();
    Json items = return_items(lines);
    if (items.empty()) {
        say(pair_text("اختر المنتجات المراد إرجاعها", "Select the products to return"), SnackKind::Warning);
        return;
    }
    double total = m_gross;
    if (total <= 0) {
        total = 0;
        for (const Json& item : items) total += item["total"].get<double>();
    }
    const CurrentUser* user = m_context.current_user ? &*m_context.current_user : nullptr;
    Json kwargs = {{"invoice_id", m_invoice->id},
                   {"branch_id", user && user->branch_id ? *user->branch_id : 1},
                   {"user_id", user ? user->id : 1},
                   {"customer_id", m_invoice->customer_id ? Json(*m_invoice->customer_id) : Json()},
                   {"items", items},
                   {"total", total},
                   {"refund_method", m_refund_method->currentData().toString().toStdString()},
                   {"reason", utf8(m_reason->toPlainText().trimmed())},
                   {"currency_code", m_invoice->currency_code},
                   {"exchange_rate", m_invoice->exchange_rate}};
    Store* db = m_context.db;
    Actor actor = m_context.actor();
    m_create->setEnabled(false);
    run_in_background(this, [this, db, actor, kwargs]() -> std::function<void()> {
        int64_t id = 0;
        std::string number;
        std::string failure;
        try {
            Json made = db->call(actor, "create_return", Json::array(), kwargs);
            id = made[0].get<int64_t>();
            number = made[1].get<std::string>();
        } catch (const std::exception& error) {
            failure = error_text(error);
        }
        return [this, id, number, failure] {
            m_create->setEnabled(true);
            if (!failure.empty()) {
                // The selection stays so that the cashier can correct it.
                say(key_text("error") + ": " + qs(failure), SnackKind::Failure);
                return;
            }
            say(pair_text("تم إنشاء المرتجع بنجاح", "Return created successfully") + ": " + qs(number),
                SnackKind::Success);
            m_last_return = {id, number};
            m_print_last->setVisible(true);
            m_search->clear();
            m_reason->clear();
            clear_invoice();
            load_history();
        };
    });
}

void ReturnsView::print_last_return() {
    if (!m_last_return) return;
    Store* db = m_context.db;
    Actor actor = m_context.actor();
    auto [id, number] = *m_last_return;
    run_in_background(this, [this, db, actor, id, number]() -> std::function<void()> {
        devices::ExportResult result;
        try {
            Json rows = Json::array();
            for (const Json& line : db->call(actor, "get_return_items", Json::array({id}), Json::object()))
                rows.push_back({{"المنتج", line.value("product_name", Json(""))},
                                {"الكمية", line.value("quantity", Json(0))},
                                {"السعر", line.value("unit_price", Json(0))},
                                {"الإجمالي", line.value("total", Json(0))}});
            Json store_name = db->call(actor, "get_setting", Json::array({"store_name", ""}), Json::object());
            result = devices::ExportEngine::to_pdf(rows, "return_" + number + ".pdf", "مرتجع " + number,
                                                   Json::array({"المنتج", "الكمية", "السعر", "الإجمالي"}),
                                                   {{"company_name", store_name.is_string() ? store_name : Json("")}});
        } catch (const std::exception& error) {
            result = {false, error_text(error)};
        }
        return [this, result] {
            if (!result.success) {
                say(key_text("error") + ": " + qs(result.path_or_message), SnackKind::Failure);
                return;
            }
            if (document_opener) document_opener(result.path_or_message);
            say(pair_text("تم تجهيز مستند المرتجع للطباعة", "The return's document is ready to print"),
                SnackKind::Success);
        };
    });
}

void ReturnsView::load_history() {
    Store* db = m_context.db;
    if (!db || !m_context.current_user) return;
    Actor actor = m_context.actor();
    run_in_background(this, [this, db, actor]() -> std::function<void()> {
        Json rows = Json::array();
        std::string currency = "₪";
        try {
            Json setting = db->call(actor, "get_setting", Json::array({"currency", "₪"}), Json::object());
            if (setting.is_string() && !setting.get<std::string>().empty()) currency = setting.get<std::string>();
            rows = db->call(actor, "get_all_returns", Json::array(), Json::object());
        } catch (const std::exception& error) {
            std::string failure = error_text(error);
            return [this, failure] { say(key_text("error") + ": " + qs(failure), SnackKind::Failure); };
        }
        return [this, rows, currency] {
            m_currency = currency;
            int shown = std::min<int>(kHistoryRows, static_cast<int>(rows.size()));
            m_history->setRowCount(shown);
            for (int i = 0; i < shown; ++i) {
                const Json& row = rows[static_cast<size_t>(i)];
                std::string invoice = text_of(row, "invoice_number");
                std::string customer = text_of(row, "customer_name");
                QString cells[] = {qs(text_of(row, "return_number")), invoice.empty() ? "-" : qs(invoice),
                                   customer.empty() ? pair_text("عميل نقدي", "Cash customer") : tr_text(customer),
                                   qs(amount(number_of(row, "total"))),
                                   qs(text_of(row, "created_at").substr(0, 16))};
                for (int column = 0; column < 5; ++column)
                    m_history->setItem(i, column, new QTableWidgetItem(cells[column]));
            }
        };
    });
}

}  // namespace orvessa::ui
