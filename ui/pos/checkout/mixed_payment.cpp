// Mixed payment: cash, card or transfer and any number of checks in one currency, the rest left as the
// customer's debt. The invoice and the collection are saved in one transaction, so a failure leaves nothing
// behind and paying again cannot sell the cart twice.
#include <QComboBox>
#include <array>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "store/catalog/catalog_support.hpp"
#include "store/core/money.hpp"
#include "ui/pos/cart_view.hpp"
#include "ui/pos/checkout/checkout.hpp"
#include "ui/pos/customer_picker.hpp"
#include "ui/pos/checkout/keyed_dialog.hpp"
#include "ui/pos/checkout/checkout_text.hpp"
#include "ui/pos/checkout/payment_currencies.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui::pos {

// What the cashier typed into the mixed payment dialog, kept while a customer is chosen.
struct MixedDraft {
    std::string currency;
    QString cash = "0";
    QString card = "0";
    std::vector<CheckRow> checks;
    QString notes;
};

// The mixed payment dialog's fields.
struct MixedPaymentForm {
    QDialog* dialog = nullptr;
    QComboBox* currency = nullptr;
    QLineEdit* cash = nullptr;
    QLineEdit* card = nullptr;
    QLabel* summary = nullptr;
    QLabel* hint = nullptr;
    QGridLayout* checks = nullptr;
    QLineEdit* notes = nullptr;
    std::vector<std::array<QLineEdit*, 4>> rows;  // number, bank, amount, due date
    std::vector<PaymentCurrency> offered;

    void add_check_row() {
        int row = static_cast<int>(rows.size());
        std::array<QLineEdit*, 4> fields{};
        const char* names[] = {"pos_check_number", "pos_check_bank", "pos_check_amount", "pos_check_due"};
        QString hints[] = {pair_text("رقم الشيك", "Check No."), pair_text("البنك", "Bank"), key_text("amount"),
                           pair_text("الاستحقاق YYYY-MM-DD", "Due YYYY-MM-DD")};
        for (int i = 0; i < 4; ++i) {
            fields[i] = new QLineEdit(dialog);
            fields[i]->setObjectName(names[i]);
            fields[i]->setPlaceholderText(hints[i]);
            checks->addWidget(fields[i], row, i);
        }
        rows.push_back(fields);
    }
    std::vector<CheckRow> check_rows() const {
        std::vector<CheckRow> out;
        for (const auto& f : rows)
            out.push_back({utf8(f[0]->text()), utf8(f[1]->text()), utf8(f[3]->text()), utf8(f[2]->text())});
        return out;
    }
    MixedDraft draft() const {
        const PaymentCurrency* currency = chosen();
        return {currency ? currency->code : std::string(), cash->text(), card->text(), check_rows(), notes->text()};
    }
    void fill(const MixedDraft& draft) {
        for (size_t i = 0; i < offered.size(); ++i)
            if (offered[i].code == draft.currency) currency->setCurrentIndex(static_cast<int>(i));
        cash->setText(draft.cash);
        card->setText(draft.card);
        notes->setText(draft.notes);
        for (size_t i = 0; i < draft.checks.size(); ++i) {
            if (i >= rows.size()) add_check_row();
            const CheckRow& check = draft.checks[i];
            rows[i][0]->setText(qs(check.number));
            rows[i][1]->setText(qs(check.bank));
            rows[i][2]->setText(qs(check.amount_text));
            rows[i][3]->setText(qs(check.due_date));
        }
    }
    const PaymentCurrency* chosen() const {
        int index = currency->currentIndex();
        return index >= 0 && static_cast<size_t>(index) < offered.size() ? &offered[static_cast<size_t>(index)] : nullptr;
    }
};

void Checkout::pay_mixed() { open_mixed(nullptr); }

void Checkout::open_mixed(std::shared_ptr<const MixedDraft> draft) {
    if (m_payment_running) return;
    PosScreen& till = m_screen;
    auto form = std::make_shared<MixedPaymentForm>();
    form->offered = payment_currencies(till.currencies());
    QWidget* parent = m_dialog ? static_cast<QWidget*>(m_dialog.data()) : &till;
    auto* dialog = new QDialog(parent);
    form->dialog = dialog;
    dialog->setObjectName("pos_mixed_dialog");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(pair_text("دفع مركب (كاش + شيكات + دين)", "Mixed Payment (cash + checks + debt)"));
    dialog->setMinimumWidth(670);
    auto* column = new QVBoxLayout(dialog);
    auto* top = new QGridLayout;
    form->currency = new QComboBox(dialog);
    form->currency->setObjectName("pos_mixed_currency");
    int preselect = 0;
    for (size_t i = 0; i < form->offered.size(); ++i) {
        form->currency->addItem(qs(form->offered[i].code), qs(form->offered[i].code));
        if (form->offered[i].code == till.cart().currency) preselect = static_cast<int>(i);
    }
    form->currency->setCurrentIndex(preselect);
    form->cash = new QLineEdit("0", dialog);
    form->cash->setObjectName("pos_mixed_cash");
    form->card = new QLineEdit("0", dialog);
    form->card->setObjectName("pos_mixed_card");
    top->addWidget(new QLabel(key_text("payment_currency"), dialog), 0, 0);
    top->addWidget(form->currency, 0, 1);
    top->addWidget(new QLabel(pair_text("كاش", "Cash"), dialog), 1, 0);
    top->addWidget(form->cash, 1, 1);
    top->addWidget(new QLabel(pair_text("بطاقة/تحويل", "Card/Transfer"), dialog), 2, 0);
    top->addWidget(form->card, 2, 1);
    column->addLayout(top);
    form->summary = new QLabel(dialog);
    form->summary->setObjectName("pos_mixed_summary");
    form->summary->setWordWrap(true);
    form->hint = new QLabel(dialog);
    form->hint->setProperty("variant", "info_text");
    column->addWidget(form->summary);
    column->addWidget(form->hint);
    auto* heading = new QHBoxLayout;
    heading->addWidget(new QLabel(pair_text("الشيكات", "Checks"), dialog));
    auto* add_check = new QPushButton(pair_text("إضافة شيك", "Add check"), dialog);
    add_check->setObjectName("pos_mixed_add_check");
    add_check->setAutoDefault(false);  // Enter applies the payment, never adds a row
    heading->addWidget(add_check);
    column->addLayout(heading);
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    auto* holder = new QWidget(scroll);
    form->checks = new QGridLayout(holder);
    scroll->setWidget(holder);
    scroll->setMinimumHeight(110);
    column->addWidget(scroll);
    form->notes = new QLineEdit(dialog);
    form->notes->setObjectName("pos_mixed_notes");
    form->notes->setPlaceholderText(key_text("notes"));
    column->addWidget(form->notes);
    auto* apply = new QPushButton(pair_text("تنفيذ الدفع", "Apply payment"), dialog);
    apply->setObjectName("pos_mixed_apply");
    apply->setProperty("variant", "pay_mixed");
    apply->setDefault(true);  // Enter in any field applies the payment
    column->addWidget(apply);

    double total = m_figures.total;
    double cart_rate = till.exchange_rate() > 0 ? till.exchange_rate() : 1;
    std::string cart_currency = till.cart().currency;
    QString total_text = money_text(total, qs(till.currency_symbol()));
    auto refresh = [form, total, cart_rate, cart_currency, total_text] {
        const PaymentCurrency* currency = form->chosen();
        MixedFigures f = mixed_figures(utf8(form->cash->text()), utf8(form->card->text()), form->check_rows(),
                                       currency ? currency->rate : 1, cart_rate, total);
        QString cart = qs(cart_currency);
        form->summary->setText(pair_text("إجمالي الفاتورة: ", "Invoice total: ") + total_text + " | " +
                               pair_text("المدفوع بعد التحويل: ", "Paid after conversion: ") +
                               QString::number(f.paid, 'f', 2) + " " + cart + " | " +
                               pair_text("المتبقي دين: ", "Remaining debt: ") + QString::number(f.remaining, 'f', 2) +
                               " " + cart);
        form->hint->setText(key_text("paid_with_different_currency") + ": " + QString::number(f.entered, 'f', 2) + " " +
                            (currency ? qs(currency->code) : QString()) + " -> " + QString::number(f.paid, 'f', 2) + " " + cart);
    };
    auto watch_row = [form, refresh] {
        for (QLineEdit* field : form->rows.back()) QObject::connect(field, &QLineEdit::textChanged, form->dialog, refresh);
    };
    form->add_check_row();
    watch_row();
    if (draft) {
        for (size_t i = 1; i < draft->checks.size(); ++i) {
            form->add_check_row();
            watch_row();
        }
        form->fill(*draft);
    }
    connect(add_check, &QPushButton::clicked, dialog, [form, watch_row] {
        form->add_check_row();
        watch_row();
    });
    for (QLineEdit* field : {form->cash, form->card, form->notes})
        connect(field, &QLineEdit::textChanged, dialog, refresh);
    connect(form->currency, &QComboBox::currentIndexChanged, dialog, refresh);
    refresh();

    connect(apply, &QPushButton::clicked, dialog, [=, this] {
        const PaymentCurrency* currency = form->chosen();
        if (!currency) {
            show_snack(&m_screen, key_text("choose_valid_currency"), SnackKind::Failure);
            return;
        }
        if (!(currency->rate > 0) || !(cart_rate > 0)) {
            show_snack(&m_screen, key_text("invalid_exchange_rate"), SnackKind::Failure);
            return;
        }
        MixedFigures f = mixed_figures(utf8(form->cash->text()), utf8(form->card->text()), form->check_rows(),
                                       currency->rate, cart_rate, total);
        if (!(f.paid > 0)) {
            show_snack(&m_screen, pair_text("أدخل مبلغ دفع واحد على الأقل", "Enter at least one payment amount"),
                       SnackKind::Warning);
            return;
        }
        if (f.paid > total + kMoneyTolerance) {
            show_snack(&m_screen, pair_text("المبلغ المدفوع أكبر من الإجمالي", "Paid amount exceeds invoice total"),
                       SnackKind::Failure);
            return;
        }
        if (!cart_customer_id()) {
            // The customer comes first; what was typed comes back with the dialog.
            auto kept = std::make_shared<const MixedDraft>(form->draft());
            dialog->reject();
            CustomerPicker* picker = choose_customer(
                pair_text("اختيار عميل", "Select customer"), pair_text("ابحث عن عميل...", "Search customer..."), 200,
                [this, kept](const Json& chosen) {
                    m_screen.select_customer(chosen);
                    m_figures = checkout_figures(m_screen.totals(), m_screen.cart(), m_screen.settings().tax_rate,
                                                 FigureKind::Payment);
                    open_mixed(kept);
                });
            connect(picker, &QDialog::rejected, this, [this, kept] { open_mixed(kept); });
            return;
        }
        double cash = std::max(0.0, form->cash->text().trimmed().toDouble());
        double card = std::max(0.0, form->card->text().trimmed().toDouble());
        Json checks = Json::array();
        for (const CountedCheck& check : f.checks)
            checks.push_back({{"check_number", check.number}, {"bank_name", check.bank}, {"due_date", check.due_date},
                              {"amount", check.amount}});
        Json collection = {{"cash_amount", round_money(cash * f.ratio)},
                           {"card_amount", round_money(card * f.ratio)},
                           {"checks", checks}};
        std::string notes = commerce::trim_text(utf8(form->notes->text()));
        std::string conversion = utf8(key_text("paid_with_different_currency")) + ": " + grouped_amount(f.entered) + " " +
                                 currency->code + " -> " + grouped_amount(f.paid) + " " + cart_currency;
        notes = commerce::trim_text(notes.empty() ? conversion : notes + " | " + conversion);
        dialog->accept();
        finish_mixed(collection, notes, cash);
    });
    dialog->open();
    form->cash->setFocus();
    form->cash->selectAll();
}

void Checkout::finish_mixed(const Json& collection, const std::string& notes, double cash) {
    int token = begin_payment();
    if (!token) return;
    PosScreen& till = m_screen;
    Json kwargs = invoice_arguments(till.cart(), m_figures, sale_context(), till.exchange_rate(), "credit", 0, notes, true);
    kwargs["collection"] = collection;
    if (m_figures.redeemed_points > 0) kwargs["redeemed_points"] = m_figures.redeemed_points;
    bool drawer = cash > 0;
    run_sale("create_counter_sale", kwargs, token, [this, drawer](int64_t id) {
        after_sale(id, key_text("operation_success"), true, drawer);
    }, false);
}

}  // namespace orvessa::ui::pos
