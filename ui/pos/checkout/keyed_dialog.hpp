// A dialog of the checkout: its function keys act on it, and it refuses to close while its work runs.
#pragma once
#include <QDialog>
#include <functional>
#include <map>

namespace orvessa::ui::pos {

class KeyedDialog : public QDialog {
public:
    using QDialog::QDialog;
    void bind_key(int key, std::function<void()> action) { m_keys[key] = std::move(action); }
    void clear_keys() { m_keys.clear(); }
    // Runs the action bound to `key`; false when none is.
    bool press(int key);
    // Asked before the dialog is dismissed; false keeps it open.
    std::function<bool()> may_close;

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::map<int, std::function<void()>> m_keys;
};

}  // namespace orvessa::ui::pos
