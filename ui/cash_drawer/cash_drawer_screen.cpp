// The cash drawer screen. Every read and write runs on a worker; the screen reloads after each action.
#include "ui/cash_drawer/cash_drawer_screen.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <map>

#include "devices/export/formatting.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "store/core/clock.hpp"
#include "ui/common/table_fill.hpp"
#include "ui/cash_drawer/cash_drawer_dialogs.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {

namespace {

const std::vector<TableColumn> kColumns = {{"when", "التاريخ", "Date"},
                                           {"kind", "النوع", "Type"},
                                           {"money", "المبلغ", "Amount"},
                                           {"reference", "المرجع", "Reference"},
                                           {"note", "ملاحظات", "Notes"}};

QString movement_kind(const std::string& type) {
    static const std::map<std::string, std::pair<const char*, const char*>> names = {
        {"sale", {"مبيعات", "Sales"}},
        {"return", {"مرتجع", "Return"}},
        {"pay_in", {"إيداع يدوي", "Manual Deposit"}},
        {"pay_out", {"سحب يدوي", "Manual Withdrawal"}},
        {"expense", {"مصروف", "Expense"}},
        {"opening_balance", {"رصيد افتتاحي", "Opening float"}},
        {"deposit", {"سند قبض", "Receipt voucher"}},
        {"purchase", {"مشتريات", "Purchase"}},
    };
    auto found = names.find(type);
    return found == names.end() ? qs(type) : pair_text(found->second.first, found->second.second);
}

// "03-15 14:05" in the local time of the stored UTC moment.
QString short_moment(const Json& created_at) {
    if (!created_at.is_string() || created_at.get<std::string>().size() < 16) return value_text(created_at);
    return qs(format_local(parse_utc(created_at.get<std::string>()), "%m-%d %H:%M"));
}

std::string text_or_dash(const Json& value) {
    std::string text = value.is_string() ? value.get<std::string>() : value.is_null() ? "" : value.dump();
    return text.empty() ? "-" : text;
}

}  // namespace

CashDrawerScreen::CashDrawerScreen(const ScreenArgs& args) : BackofficeScreen(args, "screen_cash_drawer") {
    add_title("الدرج النقدي", "Cash Drawer");

    auto* card = new QFrame(this);
    card->setObjectName("drawer_card");
    set_variant(card, "card");
    auto* card_layout = new QVBoxLayout(card);
    auto* caption = new QLabel(card);
    set_variant(caption, "caption");
    bind_pair(texts(), caption, "text", "المبلغ الحالي في الدرج", "Current amount in drawer");
    m_balance = new QLabel(card);
    m_balance->setObjectName("drawer_balance");
    set_variant(m_balance, "figure");
    m_shift_state = new QLabel(card);
    m_shift_state->setObjectName("shift_state");
    for (QWidget* w : {static_cast<QWidget*>(caption), static_cast<QWidget*>(m_balance), static_cast<QWidget*>(m_shift_state)})
        card_layout->addWidget(w);
    body()->addWidget(card);

    auto* actions = new QHBoxLayout;
    m_open_shift = action_button("open_shift_button", "🟢 فتح وردية", "🟢 Open shift", "primary");
    m_close_shift = action_button("close_shift_button", "🔴 إغلاق الوردية", "🔴 Close shift", "danger");
    m_deposit = action_button("deposit_button", "➕ إيداع", "➕ Deposit", "plain");
    m_withdraw = action_button("withdraw_button", "➖ سحب", "➖ Withdrawal", "plain");
    m_expense = action_button("expense_button", "🧾 مصروف", "🧾 Expense", "plain");
    m_receipt = action_button("receipt_voucher_button", "📥 سند قبض", "📥 Receipt voucher", "plain");
    m_payment = action_button("payment_voucher_button", "📤 سند صرف", "📤 Payment voucher", "plain");
    for (QPushButton* b : {m_open_shift, m_close_shift, m_deposit, m_withdraw, m_expense, m_receipt, m_payment})
        actions->addWidget(b);
    actions->addStretch(1);
    body()->addLayout(actions);

    m_table = make_table(this, "drawer_movements");
    body()->addWidget(m_table, 1);
    texts().bind_custom(this, [this] {
        set_headers(m_table, kColumns);
        load();
    });

    connect(m_open_shift, &QPushButton::clicked, this,
            [this] { open_dialog(new OpenShiftDialog(this), "تم فتح الوردية", "Shift opened"); });
    connect(m_close_shift, &QPushButton::clicked, this, &CashDrawerScreen::close_shift);
    for (bool deposit : {true, false})
        connect(deposit ? m_deposit : m_withdraw, &QPushButton::clicked, this, [this, deposit] {
            open_dialog(new DrawerMovementDialog(this, deposit, m_currencies, m_currency_code), "تم تسجيل الحركة بنجاح",
                        "Movement recorded successfully");
        });
    connect(m_expense, &QPushButton::clicked, this,
            [this] { open_dialog(new ExpenseDialog(this), "تم تسجيل المصروف", "Expense recorded"); });
    connect(m_receipt, &QPushButton::clicked, this, [this] { open_voucher(true); });
    connect(m_payment, &QPushButton::clicked, this, [this] { open_voucher(false); });

    load_rights({"pos_access", "accounting_view"}, [this] { show_figures(Json()); });
}

void CashDrawerScreen::load() {
    Json user = context().current_user ? Json(context().current_user->id) : Json(nullptr);
    run_calls({{"get_drawer_balance", Json::array(), Json::object()},
               {"get_active_shift", Json::array({user}), Json::object()},
               {"get_drawer_transactions", Json::array(), Json::object()},
               {"get_setting", Json::array({"currency", "ILS"}), Json::object()},
               {"get_all_currencies", Json::array(), Json::object()}},
              [this](const Json& results) { show_figures(results); });
}

void CashDrawerScreen::show_figures(const Json& results) {
    if (results.is_array()) {
        m_shift = results[1];
        m_currency_code = results[3].is_string() ? results[3].get<std::string>() : "ILS";
        m_currencies = results[4];
        m_symbol = QStringLiteral("₪");
        for (const Json& currency : m_currencies)
            if (currency.value("code", "") == m_currency_code && currency["symbol"].is_string())
                m_symbol = qs(currency["symbol"].get<std::string>());
        m_balance->setText(qs(devices::format_number(results[0].get<double>(), 2)) + " " + m_symbol);
        fill_movements(results[2]);
    }
    const ThemeColours& c = theme_colours();
    bool active = m_shift.is_object();
    if (active) {
        // Left-to-right marks around the English part, so its parentheses are not mirrored in an Arabic line.
        m_shift_state->setText(pair_text("الوردية نشطة", "Shift Active") + " " + QChar(0x200E) + "(start: " +
                               short_moment(m_shift["opened_at"]) + ")" + QChar(0x200E));
    } else {
        m_shift_state->setText(pair_text("لا توجد وردية مفتوحة حالياً", "No open shift currently"));
    }
    m_shift_state->setStyleSheet(QString("color: %1; font-weight: bold;").arg((active ? c.success : c.danger).name()));
    bool till = may("pos_access");
    bool books = may("accounting_view");
    m_open_shift->setVisible(till && !active);
    m_close_shift->setVisible(till && active);
    m_deposit->setVisible(till);
    m_withdraw->setVisible(till);
    for (QPushButton* b : {m_expense, m_receipt, m_payment}) b->setVisible(books);
}

void CashDrawerScreen::fill_movements(const Json& movements) {
    Json rows = Json::array();
    for (const Json& movement : movements) {
        double amount = movement["amount"].is_number() ? movement["amount"].get<double>() : 0.0;
        std::string reference = "-";
        if (!movement["reference_id"].is_null())
            reference = text_or_dash(movement["reference_type"]) + " #" + text_or_dash(movement["reference_id"]);
        rows.push_back({{"id", movement["id"]},
                        {"when", utf8(short_moment(movement["created_at"]))},
                        {"kind", utf8(movement_kind(movement.value("type", "")))},
                        {"money", devices::format_number(std::fabs(amount), 2) + " " + text_or_dash(movement["currency_code"])},
                        {"reference", reference},
                        {"note", text_or_dash(movement["notes"])},
                        {"positive", amount > 0}});
    }
    fill_table(m_table, kColumns, rows);
    const ThemeColours& c = theme_colours();
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (QTableWidgetItem* item = m_table->item(r, 2))
            item->setForeground(rows[r]["positive"].get<bool>() ? c.success : c.danger);
}

void CashDrawerScreen::open_dialog(CashDialog* dialog, const char* arabic_done, const char* english_done) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &CashDialog::saved, this, [this, arabic_done, english_done] {
        show_snack(this, pair_text(arabic_done, english_done), SnackKind::Success);
        load();
    });
    dialog->open();
}

void CashDrawerScreen::close_shift() {
    if (!m_shift.is_object()) return;
    int64_t shift_id = m_shift["id"].get<int64_t>();
    run_calls({{"get_shift_expected_cash", Json::array({shift_id}), Json::object()}}, [this, shift_id](const Json& results) {
        open_dialog(new CloseShiftDialog(this, shift_id, results[0].get<double>(), m_symbol), "تم الحفظ بنجاح",
                    "Saved successfully");
    });
}

void CashDrawerScreen::open_voucher(bool receipt) {
    run_calls({{receipt ? "get_all_customers" : "get_all_suppliers", Json::array(), Json::object()}},
              [this, receipt](const Json& results) {
                  open_dialog(new VoucherDialog(this, receipt, results[0]), "تم حفظ السند", "Voucher saved");
              });
}

}  // namespace orvessa::ui
