#include "ui/pos/customer_picker.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "store/catalog/catalog_support.hpp"
#include "store/core/log.hpp"
#include "store/core/store.hpp"
#include "ui/pos/product_cache.hpp"
#include "ui/common/background.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui::pos {

CustomerPicker* CustomerPicker::open_over(QWidget* parent, Store& store, const Actor& actor,
                                          CustomerPickerOptions options, Chosen chosen) {
    auto* picker = new CustomerPicker(parent, std::move(options), std::move(chosen));
    picker->load(store, actor);
    picker->open();
    picker->m_search->setFocus();
    return picker;
}

CustomerPicker::CustomerPicker(QWidget* parent, CustomerPickerOptions options, Chosen chosen)
    : QDialog(parent), m_options(std::move(options)), m_chosen(std::move(chosen)),
      m_customers(std::make_shared<Json>(Json::array())) {
    setObjectName("pos_customer_picker");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_options.title);
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    m_search = new QLineEdit(this);
    m_search->setObjectName("pos_customer_search");
    m_search->setPlaceholderText(m_options.hint);
    m_status = new QLabel(pair_text("جاري التحميل...", "Loading..."), this);
    m_status->setObjectName("pos_customer_status");
    m_list = new QListWidget(this);
    m_list->setObjectName("pos_customer_list");
    column->addWidget(m_search);
    column->addWidget(m_status);
    column->addWidget(m_list, 1);
    m_search->installEventFilter(this);
    m_list->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, [this] { refill(); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { pick(item); });
}

void CustomerPicker::load(Store& store, const Actor& actor) {
    Store* from = &store;
    std::shared_ptr<Json> customers = m_customers;
    run_in_background(this, [this, from, actor, customers]() -> std::function<void()> {
        Json rows = Json::array();
        try {
            rows = from->call(actor, "get_all_customers", Json::array(), Json::object());
        } catch (const std::exception& error) {
            log::debug("POS_CUSTOMERS_ERR", error.what());
        }
        return [this, customers, rows] {
            *customers = rows.is_array() ? rows : Json::array();
            m_loaded = true;
            refill();
        };
    });
}

void CustomerPicker::refill() {
    if (!m_loaded) return;
    m_list->clear();
    std::string wanted = lower_text(utf8(m_search->text().trimmed()));
    int matches = 0;
    for (size_t i = 0; i < m_customers->size(); ++i) {
        const Json& customer = (*m_customers)[i];
        std::string name = commerce::as_text(customer.value("name", Json("")));
        std::string phone = commerce::as_text(customer.value("phone", Json("")));
        if (!wanted.empty() && lower_text(name + " " + phone).find(wanted) == std::string::npos) continue;
        if (++matches > m_options.limit) continue;
        QString under = phone.empty() ? QString("-") : qs(phone);
        if (m_options.show_points)
            under = qs(phone) + " • " +
                    QLocale(QLocale::English).toString(commerce::row_number(customer, "loyalty_points"), 'f', 0) + " " +
                    key_text("point_word");
        auto* item = new QListWidgetItem(qs(name) + "\n" + under, m_list);
        item->setData(Qt::UserRole, static_cast<int>(i));
    }
    if (m_list->count() > 0) m_list->setCurrentRow(0);  // Enter picks the best match at once
    QString count = QLocale(QLocale::English).toString(matches);
    m_status->setText(matches > m_options.limit
                          ? count + " " + pair_text("نتيجة، يتم عرض أول ", "results, showing first ") +
                                QString::number(m_options.limit)
                          : count + " " + pair_text("نتيجة", "results"));
}

void CustomerPicker::pick(QListWidgetItem* item) {
    if (!item) return;
    Json customer = (*m_customers)[static_cast<size_t>(item->data(Qt::UserRole).toInt())];
    Chosen chosen = m_chosen;  // the dialog goes away with accept()
    accept();
    if (chosen) chosen(customer);
}

bool CustomerPicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || (watched != m_search && watched != m_list))
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pick(m_list->currentItem());
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // The search field keeps the focus, so typing goes on filtering while the arrows move the choice.
            if (watched == m_search) {
                QKeyEvent forwarded(QEvent::KeyPress, key->key(), key->modifiers());
                QCoreApplication::sendEvent(m_list, &forwarded);
                return true;
            }
            break;
        default: break;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace orvessa::ui::pos
