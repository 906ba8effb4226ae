// The cash drawer screen offscreen: a cashier opens a shift, pays out, and closes short; a manager takes a voucher.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "tests/ui/backoffice/backoffice_fixture.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"

using namespace orvessa;
using namespace orvessa::testing;

namespace {

class CashDrawerScreenTest : public BackofficeTest {
protected:
    QDialog* click_for_dialog(ui::BackofficeScreen* screen, const char* button, const char* dialog) {
        QPushButton* b = in<QPushButton>(screen, button);
        EXPECT_TRUE(b && b->isVisible()) << button;
        if (!b) return nullptr;
        QTest::mouseClick(b, Qt::LeftButton);
        settle(screen);
        return screen->findChild<QDialog*>(dialog);
    }
    void save(ui::BackofficeScreen* screen, QDialog* dialog) {
        QTest::mouseClick(in<QPushButton>(dialog, "save_button"), Qt::LeftButton);
        settle(screen);
        QCoreApplication::processEvents();
    }
    std::string text_of(QObject* parent, const char* label) { return ui::utf8(in<QLabel>(parent, label)->text()); }
};

TEST_F(CashDrawerScreenTest, ACashierOpensAShiftPaysOutAndClosesShort) {
    as_role("cashier");
    int64_t cashier = scalar("SELECT id FROM users WHERE username = 'u_cashier'").get<int64_t>();
    ui::BackofficeScreen* screen = open_section("cash_drawer");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(text_of(screen, "shift_state"), "لا توجد وردية مفتوحة حالياً");
    for (const char* hidden : {"close_shift_button", "expense_button", "receipt_voucher_button"})
        EXPECT_FALSE(in<QPushButton>(screen, hidden)->isVisible()) << hidden;

    QDialog* open = click_for_dialog(screen, "open_shift_button", "open_shift_dialog");
    ASSERT_NE(open, nullptr);
    in<QLineEdit>(open, "opening_cash")->setText("مئة");
    save(screen, open);
    EXPECT_EQ(text_of(open, "dialog_error"), "إدخال غير صحيح");
    EXPECT_EQ(count("SELECT COUNT(*) FROM shifts"), 0);
    in<QLineEdit>(open, "opening_cash")->setText("١٠٠");  // Arabic-Indic digits
    save(screen, open);
    EXPECT_EQ(count("SELECT COUNT(*) FROM shifts WHERE user_id = ? AND status = 'open' AND opening_cash = 100",
                    Json::array({cashier})), 1);
    std::string active = text_of(screen, "shift_state");
    EXPECT_EQ(active.rfind("الوردية نشطة", 0), 0u) << active;
    EXPECT_NE(active.find("(start: 03-15 01:30)"), std::string::npos) << active;
    EXPECT_FALSE(in<QPushButton>(screen, "open_shift_button")->isVisible());

    QDialog* withdraw = click_for_dialog(screen, "withdraw_button", "withdraw_dialog");
    ASSERT_NE(withdraw, nullptr);
    in<QLineEdit>(withdraw, "movement_amount")->setText("-30");
    save(screen, withdraw);
    EXPECT_EQ(text_of(withdraw, "dialog_error"), "يرجى إدخال مبلغ صحيح");
    in<QLineEdit>(withdraw, "movement_amount")->setText("30");
    in<QLineEdit>(withdraw, "movement_note")->setText("شراء أكياس");
    save(screen, withdraw);
    EXPECT_EQ(count("SELECT COUNT(*) FROM drawer_transactions WHERE type = 'pay_out' AND amount = -30 AND "
                    "notes = 'شراء أكياس' AND shift_id IS NOT NULL"), 1);
    auto* table = in<QTableWidget>(screen, "drawer_movements");
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(ui::utf8(table->item(0, 1)->text()), "سحب يدوي");
    EXPECT_EQ(ui::utf8(table->item(0, 2)->text()), "30.00 ILS");
    EXPECT_EQ(text_of(screen, "drawer_balance"), "70.00 ₪");

    QDialog* close = click_for_dialog(screen, "close_shift_button", "close_shift_dialog");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(text_of(close, "expected_cash"), "70.00 ₪");
    EXPECT_EQ(ui::utf8(in<QLineEdit>(close, "counted_cash")->text()), "70.00");
    in<QLineEdit>(close, "counted_cash")->setText("65");
    EXPECT_EQ(text_of(close, "cash_difference"), "عجز 5.00 ₪");
    save(screen, close);
    Json shift = query("SELECT * FROM shifts")[0];
    EXPECT_EQ(shift["status"], "closed");
    EXPECT_DOUBLE_EQ(shift["closing_cash"].get<double>(), 65);
    EXPECT_DOUBLE_EQ(shift["cash_difference"].get<double>(), -5);
    EXPECT_EQ(ui::snack_bar_for(window.get()).kind(), ui::SnackKind::Success);
    EXPECT_EQ(text_of(screen, "shift_state"), "لا توجد وردية مفتوحة حالياً");
}

TEST_F(CashDrawerScreenTest, AManagerTakesAReceiptVoucherByCheck) {
    as_role("manager");
    int64_t customer = call("add_customer", Json::array({"سامي"})).get<int64_t>();
    ui::BackofficeScreen* screen = open_section("cash_drawer");
    ASSERT_NE(screen, nullptr);
    QDialog* voucher = click_for_dialog(screen, "receipt_voucher_button", "receipt_voucher_dialog");
    ASSERT_NE(voucher, nullptr);
    auto* party = in<QComboBox>(voucher, "voucher_party");
    party->setCurrentIndex(party->findText(QString::fromUtf8("سامي")));
    auto* channel = in<QComboBox>(voucher, "voucher_channel");
    channel->setCurrentIndex(channel->findData("check"));
    EXPECT_TRUE(in<QLineEdit>(voucher, "check_number")->isVisibleTo(voucher));
    in<QLineEdit>(voucher, "voucher_amount")->setText("250");
    save(screen, voucher);  // no check number: the store refuses, the dialog stays with the reason
    EXPECT_EQ(text_of(voucher, "dialog_error"), "يرجى إدخال رقم الشيك واسم البنك");
    in<QLineEdit>(voucher, "check_number")->setText("77");
    in<QLineEdit>(voucher, "check_bank")->setText("بنك فلسطين");
    save(screen, voucher);
    EXPECT_EQ(count("SELECT COUNT(*) FROM checks WHERE customer_id = ? AND amount = 250 AND type = 'incoming'",
                    Json::array({customer})), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM financial_vouchers WHERE payment_channel = 'check'"), 1);
    EXPECT_DOUBLE_EQ(scalar("SELECT balance FROM customers WHERE id = ?", Json::array({customer})).get<double>(), -250);
}

}  // namespace
