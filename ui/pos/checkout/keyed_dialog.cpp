#include "ui/pos/checkout/keyed_dialog.hpp"

#include <QKeyEvent>

namespace orvessa::ui::pos {

bool KeyedDialog::press(int key) {
    auto found = m_keys.find(key);
    if (found == m_keys.end()) return false;
    auto action = found->second;  // the action may clear the keys
    action();
    return true;
}

void KeyedDialog::reject() {
    if (may_close && !may_close()) return;
    QDialog::reject();
}

void KeyedDialog::keyPressEvent(QKeyEvent* event) {
    if (press(event->key())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace orvessa::ui::pos
