// The quick customer picker of credit and mixed payments, opened over the payment dialog.
#include "ui/pos/customer_picker.hpp"

#include "ui/pos/checkout/checkout.hpp"
#include "ui/pos/checkout/keyed_dialog.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui::pos {

CustomerPicker* Checkout::choose_customer(const QString& title, const QString& hint, int limit,
                                          std::function<void(const Json&)> chosen) {
    QWidget* parent = m_dialog ? static_cast<QWidget*>(m_dialog.data()) : &m_screen;
    return CustomerPicker::open_over(parent, *m_screen.context().db, m_screen.context().actor(), {title, hint, limit, false},
                              std::move(chosen));
}

}  // namespace orvessa::ui::pos
