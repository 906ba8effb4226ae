// The till's customer picker (F4, and the credit and mixed payments): all customers read on a worker, filtered
// as the cashier types. It works from the keyboard alone: typing filters, the arrows move through the list,
// Enter picks the highlighted customer, Escape cancels.
#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "store/core/actor.hpp"
#include "store/core/json.hpp"

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace orvessa {
class Store;
}

namespace orvessa::ui::pos {

struct CustomerPickerOptions {
    QString title;
    QString hint;
    int limit = 120;           // most customers listed at once
    bool show_points = false;  // "phone • points" under the name, and a count of the matches
};

class CustomerPicker : public QDialog {
    Q_OBJECT
public:
    using Chosen = std::function<void(const Json& customer)>;

    // Opens a picker over `parent` (deleted when closed); `chosen` runs after it closed with a customer.
    static CustomerPicker* open_over(QWidget* parent, Store& store, const Actor& actor, CustomerPickerOptions options,
                                     Chosen chosen);

    QLineEdit* search() const { return m_search; }
    QListWidget* list() const { return m_list; }
    bool loaded() const { return m_loaded; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CustomerPicker(QWidget* parent, CustomerPickerOptions options, Chosen chosen);
    void load(Store& store, const Actor& actor);
    void refill();
    void pick(QListWidgetItem* item);

    CustomerPickerOptions m_options;
    Chosen m_chosen;
    std::shared_ptr<Json> m_customers;
    bool m_loaded = false;
    QLineEdit* m_search = nullptr;
    QLabel* m_status = nullptr;
    QListWidget* m_list = nullptr;
};

}  // namespace orvessa::ui::pos
