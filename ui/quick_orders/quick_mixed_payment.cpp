/*
 * Takes one payment split over cash, card and checks, all in a single chosen currency, and turns
 * it into one invoice. Each edit reruns refresh, which passes the raw field texts through
 * pos::mixed_figures and shows what they come to in the order's currency. apply repeats that
 * calculation, refuses bad rates and amounts, then hands a stock check and the invoice call to the
 * screen's run_work. Success emits invoice_created and closes the dialog; a refusal or failure
 * leaves it open with its entries.
 */
#include "ui/quick_orders/quick_mixed_payment.hpp"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "store/core/money.hpp"
#include "store/core/store.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {

// terms.arguments must hold a numeric total, read here at once, and also items and branch_id,
// which apply needs later. The currency, cash and card signals are connected last, so filling
// those widgets cannot call refresh before m_info exists.
QuickMixedPayment::QuickMixedPayment(BackofficeScreen* screen, Terms terms)
    : QDialog(screen), m_screen(screen), m_terms(std::move(terms)) {
    setObjectName("quick_mixed_payment");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(pair_text("دفع مركب سريع", "Quick mixed payment"));
    setFixedWidth(680);
    m_total = m_terms.arguments["total"].get<double>();
    m_offered = pos::payment_currencies(m_terms.currencies);

    auto* column = new QVBoxLayout(this);
    auto* top = new QGridLayout();
    m_currency = new QComboBox(this);
    m_currency->setObjectName("payment_currency");
    int preselect = 0;
    // Combo entries and m_offered keep the same order, which chosen relies on to turn an index
    // back into a currency. If the order's currency is not offered, the first entry stays
    // selected.
    for (size_t i = 0; i < m_offered.size(); ++i) {
        m_currency->addItem(qs(m_offered[i].code + " - " + m_offered[i].name));
        if (m_offered[i].code == m_terms.currency) preselect = static_cast<int>(i);
    }
    m_currency->setCurrentIndex(preselect);
    m_cash = new QLineEdit("0", this);
    m_cash->setObjectName("cash_payment_label");
    m_card = new QLineEdit("0", this);
    m_card->setObjectName("card_payment");
    top->addWidget(new QLabel(key_text("payment_currency"), this), 0, 0);
    top->addWidget(m_currency, 0, 1);
    top->addWidget(new QLabel(pair_text("نقدي", "Cash"), this), 1, 0);
    top->addWidget(m_cash, 1, 1);
    top->addWidget(new QLabel(pair_text("بطاقة", "Card"), this), 2, 0);
    top->addWidget(m_card, 2, 1);
    column->addLayout(top);
    m_info = new QLabel(this);
    m_info->setObjectName("quick_mixed_info");
    m_info->setWordWrap(true);
    set_variant(m_info, "info_text");
    column->addWidget(m_info);

    auto* heading = new QHBoxLayout();
    heading->addWidget(new QLabel(pair_text("الشيكات", "Checks"), this), 1);
    auto* add_check = new QPushButton(pair_text("إضافة شيك", "Add check"), this);
    add_check->setObjectName("quick_mixed_add_check");
    // Push buttons in a QDialog are auto-default, so without this the button would take Enter away
    // from Apply while it has the focus.
    add_check->setAutoDefault(false);
    heading->addWidget(add_check);
    column->addLayout(heading);
    m_checks = new QGridLayout();
    column->addLayout(m_checks);
    add_check_row();

    m_error = new QLabel(this);
    m_error->setObjectName("quick_mixed_error");
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_error);
    m_apply = new QPushButton(pair_text("تنفيذ", "Apply"), this);
    m_apply->setObjectName("quick_mixed_apply");
    m_apply->setDefault(true);  // Enter in any field applies
    set_variant(m_apply, "primary");
    column->addWidget(m_apply);

    connect(add_check, &QPushButton::clicked, this, [this] { add_check_row(); });
    connect(m_cash, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_card, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_currency, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { apply(); });
    refresh();
    m_cash->setFocus();
    m_cash->selectAll();
}

// Rows are appended and never removed, so the index serves as grid row and as object name suffix:
// the second row's amount field is amount_1. The dialog owns the fields as their Qt parent; m_rows
// just points at them.
void QuickMixedPayment::add_check_row() {
    const int row = static_cast<int>(m_rows.size());
    std::array<QLineEdit*, 4> fields{};
    const char* names[] = {"check_number", "check_bank", "amount", "check_due"};
    const QString hints[] = {pair_text("رقم الشيك", "Check No"), pair_text("البنك", "Bank"), key_text("amount"),
                             pair_text("الاستحقاق YYYY-MM-DD", "Due YYYY-MM-DD")};
    for (int i = 0; i < 4; ++i) {
        fields[static_cast<size_t>(i)] = new QLineEdit(this);
        fields[static_cast<size_t>(i)]->setObjectName(QString("%1_%2").arg(names[i]).arg(row));
        fields[static_cast<size_t>(i)]->setPlaceholderText(hints[i]);
        m_checks->addWidget(fields[static_cast<size_t>(i)], row, i);
        connect(fields[static_cast<size_t>(i)], &QLineEdit::textChanged, this, [this] { refresh(); });
    }
    if (!m_rows.empty()) QWidget::setTabOrder(m_rows.back()[3], fields[0]);
    else QWidget::setTabOrder(m_card, fields[0]);
    m_rows.push_back(fields);
}

std::vector<pos::CheckRow> QuickMixedPayment::check_rows() const {
    std::vector<pos::CheckRow> rows;
    // The fields are stored as number, bank, amount, due date, but a CheckRow takes the due date
    // before the amount, hence 3 before 2. All four are strings, so a swap would still compile.
    for (const auto& f : m_rows) rows.push_back({utf8(f[0]->text()), utf8(f[1]->text()), utf8(f[3]->text()), utf8(f[2]->text())});
    return rows;
}

// Null when nothing is selected, as with an empty m_offered, so callers must test it. The pointer
// stays valid because m_offered is filled once, in the constructor.
const pos::PaymentCurrency* QuickMixedPayment::chosen() const {
    const int index = m_currency->currentIndex();
    return index >= 0 && static_cast<size_t>(index) < m_offered.size() ? &m_offered[static_cast<size_t>(index)] : nullptr;
}

// A missing currency or an order rate that is not positive counts as 1 here, so the preview can
// still be drawn; apply refuses both.
void QuickMixedPayment::refresh() {
    const pos::PaymentCurrency* currency = chosen();
    pos::MixedFigures f = pos::mixed_figures(utf8(m_cash->text()), utf8(m_card->text()), check_rows(),
                                             currency ? currency->rate : 1, m_terms.rate > 0 ? m_terms.rate : 1, m_total);
    const QString paying = currency ? qs(currency->code) : QString();
    const QString order = qs(m_terms.currency);
    m_info->setText(pair_text("المدخل: ", "Entered: ") + QString::number(f.entered, 'f', 2) + " " + paying +
                    pair_text(" -> المدفوع للفاتورة: ", " -> paid to invoice: ") + QString::number(f.paid, 'f', 2) + " " +
                    order + pair_text(" | المتبقي: ", " | remaining: ") + QString::number(f.remaining, 'f', 2));
}

void QuickMixedPayment::fail(const QString& text, const char* variant) {
    m_error->setText(text);
    set_variant(m_error, variant);
    m_error->show();
}

void QuickMixedPayment::apply() {
    // A second run before the first has answered could create a second invoice. Both callbacks
    // clear the flag, so the user can try again after a refusal or failure.
    if (m_running) return;
    const pos::PaymentCurrency* currency = chosen();
    if (!currency) return fail(key_text("choose_valid_currency"), "error");
    // Written as !(x > 0) so that NaN is refused along with zero and negative rates.
    if (!(currency->rate > 0) || !(m_terms.rate > 0)) return fail(key_text("invalid_exchange_rate"), "error");
    pos::MixedFigures f =
        pos::mixed_figures(utf8(m_cash->text()), utf8(m_card->text()), check_rows(), currency->rate, m_terms.rate, m_total);
    if (!(f.paid > 0)) return fail(pair_text("أدخل مبلغ دفع صالح", "Enter valid paid amount"), "warning_text");
    // Both amounts are in the order's currency, and the tolerance lets a tiny rounding excess
    // pass. Paying less than the total is accepted.
    if (f.paid > m_total + kMoneyTolerance) return fail(pair_text("المدفوع أكبر من الإجمالي", "Paid amount exceeds total"), "error");

    Json arguments = m_terms.arguments;
    // Text that is not a number reads as 0, and a negative is raised to 0. The result is sent
    // multiplied by the ratio from mixed_figures: with a ratio of 3.5, 50 in cash goes out as 175.
    const double cash = std::max(0.0, m_cash->text().trimmed().toDouble());
    const double card = std::max(0.0, m_card->text().trimmed().toDouble());
    arguments["cash_amount"] = round_money(cash * f.ratio);
    arguments["card_amount"] = round_money(card * f.ratio);
    Json checks = Json::array();
    // Check amounts go out as mixed_figures returned them; the ratio is not applied to them here.
    for (const pos::CountedCheck& check : f.checks)
        checks.push_back({{"check_number", check.number}, {"bank_name", check.bank}, {"due_date", check.due_date},
                          {"amount", check.amount}});
    arguments["checks"] = checks;
    Json stock_lines = arguments["items"];
    Store* store = m_screen->context().db;
    Actor actor = m_screen->context().actor();
    m_running = true;
    m_apply->setEnabled(false);
    // The work captures the store pointer and copies of its data, not the dialog. Stock is checked
    // first, so a shortage ends the work before an invoice is created.
    m_screen->run_work(
        [store, actor, arguments, stock_lines]() -> Json {
            Json check = store->call(actor, "validate_stock_for_items", Json::array({stock_lines, arguments["branch_id"]}),
                                     Json::object());
            // Just an array starting with false counts as a refusal; other answers go on to the
            // invoice. The reason travels back as a normal result, empty when it is not a string,
            // and the callback then shows a general message.
            if (check.is_array() && check[0] == false)
                return {{"refused", check.size() > 1 && check[1].is_string() ? check[1] : Json("")}};
            return {{"invoice_id", store->call(actor, "create_invoice_with_mixed_collection", Json::array(), arguments)}};
        },
        [this](const Json& result) {
            m_running = false;
            m_apply->setEnabled(true);
            if (result.contains("refused")) {
                const std::string message = result["refused"].get<std::string>();
                return fail(message.empty() ? pair_text("مخزون غير كافٍ", "Insufficient stock") : tr_text(message), "error");
            }
            // Emitted before accept, since closing the dialog also sends it to deletion under
            // WA_DeleteOnClose.
            emit invoice_created(result["invoice_id"].get<qlonglong>());
            accept();
        },
        [this](const QString& message) {
            m_running = false;
            m_apply->setEnabled(true);
            fail(message, "error");
        });
}

}  // namespace orvessa::ui
