// What checkout changes on the cart before payment: the invoice discount (for roles with `pos_discount`)
// and the loyalty points the customer spends.
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "store/catalog/catalog_support.hpp"
#include "store/core/store.hpp"
#include "ui/pos/cart_view.hpp"
#include "ui/pos/checkout/checkout.hpp"
#include "ui/pos/checkout/keyed_dialog.hpp"
#include "ui/pos/checkout/checkout_text.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/common/background.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"
#include "store/core/log.hpp"

namespace orvessa::ui::pos {

namespace {

// A dialog with a form and a row of Cancel and Apply; returns the Apply button.
QPushButton* form_dialog(QDialog* dialog, QFormLayout*& form, const QString& apply_text) {
    // The dialog deletes itself when it closes, so the callers create it with new and hold no
    // pointer to it outside the lambdas tied to its own life.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    form = new QFormLayout(dialog);
    auto* row = new QHBoxLayout;
    auto* cancel = new QPushButton(pair_text("إلغاء", "Cancel"), dialog);
    auto* apply = new QPushButton(apply_text, dialog);
    apply->setObjectName("pos_dialog_apply");
    apply->setProperty("variant", "primary");
    apply->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(apply);
    // The button row is added while the form is still empty. Callers then insert their fields at
    // row 0 and up, which pushes the buttons down and keeps them last.
    form->addRow(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Only Cancel is connected here. The caller connects Apply and closes the dialog itself, so
    // that a refused value leaves the form open for another try.
    return apply;
}

std::optional<double> number_in(const QLineEdit* field) {
    bool ok = false;
    double value = field->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

// Asks the store on a worker whether the role may give a discount, then builds the dialog in the
// returned function, which runs on the UI thread. The actor and the role are read before the
// worker starts, so the worker touches no screen state.
void Checkout::invoice_discount() {
    Store* store = m_screen.context().db;
    Actor actor = m_screen.context().actor();
    std::string user_role = role();
    run_in_background(this, [=, this]() -> std::function<void()> {
        // Stays false when the permission check throws, so a store failure refuses the discount.
        bool allowed = false;
        try {
            allowed = store->call(actor, "check_permission", Json::array({user_role, "pos_discount"}), Json::object())
                          .get<bool>();
        } catch (const std::exception& error) {
            log::debug("POS_DISCOUNT_PERMISSION_ERR", error.what());
        }
        return [=, this] {
            if (!allowed) {
                show_snack(&m_screen, pair_text("ليست لديك صلاحية إضافة خصم على الفاتورة",
                                                "You are not allowed to give an invoice discount"),
                           SnackKind::Failure);
                return;
            }
            auto* dialog = new QDialog(&m_screen);
            dialog->setObjectName("pos_discount_dialog");
            dialog->setWindowTitle(pair_text("إضافة خصم على الفاتورة", "Add an invoice discount"));
            QFormLayout* form = nullptr;
            QPushButton* apply = form_dialog(dialog, form, pair_text("تطبيق", "Apply"));
            const Cart& cart = m_screen.cart();
            auto* value = new QLineEdit(QString::number(cart.discount_amount), dialog);
            value->setObjectName("pos_discount_value");
            auto* kind = new QComboBox(dialog);
            kind->setObjectName("pos_discount_type");
            kind->addItem(pair_text("مبلغ", "Amount"), "amount");
            kind->addItem(pair_text("نسبة %", "Percent %"), "percent");
            // The index follows the order of the two addItem calls above: 0 is the amount, 1 the
            // percent. The stored type comes from the item data, so translating the labels does
            // not change it.
            kind->setCurrentIndex(cart.discount_type == "percent" ? 1 : 0);
            form->insertRow(0, pair_text("قيمة الخصم", "Discount value"), value);
            form->insertRow(1, QString(), kind);
            connect(apply, &QPushButton::clicked, dialog, [this, dialog, value, kind] {
                std::optional<double> number = number_in(value);
                if (!number) return;  // not a number: nothing to apply
                std::string type = utf8(kind->currentData().toString());
                // The subtotal is read at the click. With goods of 100, an amount of 100 passes
                // and 100.01 is refused; the 0.0001 leaves room for rounding in the floating-point
                // sum. A percent may go from 0 to 100, and 0 removes an earlier discount.
                double subtotal = m_screen.totals().subtotal;
                // A discount below zero or above the goods would turn the sale into a payout.
                if (*number < 0 || (type == "percent" && *number > 100) || (type == "amount" && *number > subtotal + 0.0001)) {
                    show_snack(&m_screen, pair_text("قيمة الخصم غير صالحة", "The discount value is not valid"),
                               SnackKind::Failure);
                    return;
                }
                // The number is kept as typed beside its type, so both must be set before
                // cart_changed lets the screen react to them.
                m_screen.cart().discount_amount = *number;
                m_screen.cart().discount_type = type;
                m_screen.cart_changed();
                dialog->accept();
            });
            dialog->open();
            value->setFocus();
            value->selectAll();
        };
    });
}

// Trades the customer's points for a discount. It needs a customer on the cart and reads that
// customer again first, so the limit comes from the store's present balance and not from the row
// loaded when the customer was chosen.
void Checkout::redeem_points(bool from_payment) {
    std::optional<int64_t> customer_id = cart_customer_id();
    if (!customer_id) return;
    with_fresh_customer(*customer_id, [this, from_payment](const Json& fresh) {
        // A failed read arrives here as null. No dialog opens then and the cart keeps the customer
        // it had.
        if (!fresh.is_object()) return;
        m_screen.cart().customer = fresh;
        double available = commerce::row_number(fresh, "loyalty_points");
        double point_value = m_screen.settings().loyalty_point_value;
        QString symbol = qs(m_screen.currency_symbol());
        // Opened from the payment dialog, this one becomes its child; otherwise, or when that
        // dialog has gone, it belongs to the till.
        QWidget* parent = from_payment && m_dialog ? static_cast<QWidget*>(m_dialog.data()) : &m_screen;
        auto* dialog = new QDialog(parent);
        dialog->setObjectName("pos_points_dialog");
        dialog->setWindowTitle(pair_text("استبدال نقاط الولاء", "Redeem loyalty points"));
        QFormLayout* form = nullptr;
        QPushButton* apply = form_dialog(dialog, form, pair_text("تطبيق الخصم", "Apply discount"));
        form->insertRow(0, new QLabel(pair_text("النقاط المتاحة: ", "Available points: ") +
                                      QString::number(available, 'f', 0)));
        form->insertRow(1, new QLabel(key_text("point_value_label") + ": " + QString::number(point_value) + " " + symbol));
        auto* most = new QLabel(pair_text("أقصى خصم ممكن: ", "Largest possible discount: ") +
                                money_text(available * point_value, symbol));
        QFont bold = most->font();
        bold.setBold(true);
        most->setFont(bold);
        form->insertRow(2, most);
        // The field proposes all whole points: a balance of 120.7 is offered as 120.
        auto* points = new QLineEdit(QString::number(std::floor(available), 'f', 0), dialog);
        points->setObjectName("pos_points_value");
        form->insertRow(3, pair_text("عدد النقاط المراد استبدالها", "Points to redeem"), points);
        connect(apply, &QPushButton::clicked, dialog, [=, this] {
            std::optional<double> wanted = number_in(points);
            if (!wanted || *wanted < 0) return;  // not a number of points: nothing to apply
            if (*wanted > available) {
                show_snack(&m_screen, pair_text("النقاط غير كافية!", "Not enough points!"), SnackKind::Failure);
                return;
            }
            m_screen.cart().redeemed_points = *wanted;
            // With a point value of 0.05, redeeming 50 points stores a discount of 2.50. Points
            // and money are set together because the sale reads both; entering 0 clears an earlier
            // redemption.
            m_screen.cart().loyalty_discount = *wanted * point_value;
            dialog->accept();
            m_screen.cart_changed();
            // An open payment dialog was built on the figures from before the redemption. It is
            // closed, its hold on the till is released, and payment starts over from the changed
            // cart.
            if (from_payment && m_dialog) {
                close_payment_dialog();  // opened again with the new figures
                m_in_progress = false;
                open_payment();
            }
        });
        dialog->open();
    });
}

}  // namespace orvessa::ui::pos
