// The quick customer picker of credit and mixed payments: all customers, filtered as the cashier types.
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "store/catalog/catalog_support.hpp"
#include "store/core/store.hpp"
#include "ui/pos/checkout/checkout.hpp"
#include "ui/pos/checkout/keyed_dialog.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/common/background.hpp"
#include "ui/common/ui_text.hpp"
#include "store/core/log.hpp"

namespace orvessa::ui::pos {

void Checkout::choose_customer(const QString& title, const QString& hint, int limit,
                               std::function<void(const Json&)> chosen) {
    auto* dialog = new QDialog(m_dialog ? static_cast<QWidget*>(m_dialog.data()) : &m_screen);
    dialog->setObjectName("pos_customer_picker");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(420);
    auto* column = new QVBoxLayout(dialog);
    auto* search = new QLineEdit(dialog);
    search->setObjectName("pos_customer_search");
    search->setPlaceholderText(hint);
    auto* list = new QListWidget(dialog);
    list->setObjectName("pos_customer_list");
    column->addWidget(search);
    column->addWidget(list);
    auto customers = std::make_shared<Json>(Json::array());

    auto refill = [list, search, customers, limit] {
        list->clear();
        QString query = search->text().trimmed().toLower();
        int shown = 0;
        for (size_t i = 0; i < customers->size() && shown < limit; ++i) {
            const Json& row = (*customers)[i];
            QString name = qs(commerce::as_text(row.value("name", Json(""))));
            QString phone = qs(commerce::as_text(row.value("phone", Json(""))));
            if (!query.isEmpty() && !name.toLower().contains(query) && !phone.contains(query)) continue;
            auto* item = new QListWidgetItem(name + "\n" + (phone.isEmpty() ? "-" : phone), list);
            item->setData(Qt::UserRole, static_cast<int>(i));
            ++shown;
        }
    };
    connect(search, &QLineEdit::textChanged, dialog, refill);
    connect(list, &QListWidget::itemClicked, dialog, [dialog, customers, chosen](QListWidgetItem* item) {
        Json customer = (*customers)[static_cast<size_t>(item->data(Qt::UserRole).toInt())];
        dialog->accept();
        chosen(customer);
    });
    Store* store = m_screen.context().db;
    Actor actor = m_screen.context().actor();
    run_in_background(dialog, [store, actor, customers, refill]() -> std::function<void()> {
        Json rows = Json::array();
        try {
            rows = store->call(actor, "get_all_customers", Json::array(), Json::object());
        } catch (const std::exception& error) {
            log::debug("POS_CUSTOMERS_ERR", error.what());
        }
        return [rows, customers, refill] {
            *customers = rows.is_array() ? rows : Json::array();
            refill();
        };
    });
    dialog->open();
    search->setFocus();
}

}  // namespace orvessa::ui::pos
