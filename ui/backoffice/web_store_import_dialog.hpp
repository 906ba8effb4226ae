// The products screen's import from a web store (`ecommerce_sync`): WooCommerce by consumer key and secret,
// or Shopify by access token; the products are copied into the catalog by SKU on a worker.
#pragma once
#include <QDialog>
#include <functional>

#include "store/core/actor.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvessa {
class Store;
}

namespace orvessa::ui {

class WebStoreImportDialog : public QDialog {
    Q_OBJECT
public:
    // `imported` runs after a successful import (the screen reloads its list).
    WebStoreImportDialog(Store* store, Actor actor, int64_t branch_id, std::function<void()> imported, QWidget* parent);

    void sync_now();
    bool running() const { return m_running; }

private:
    void show_platform();

    Store* m_store;
    Actor m_actor;
    int64_t m_branch_id;
    std::function<void()> m_imported;
    QComboBox* m_platform = nullptr;
    QLineEdit* m_url = nullptr;
    QLabel* m_key_label = nullptr;
    QLineEdit* m_key = nullptr;
    QLabel* m_secret_label = nullptr;
    QLineEdit* m_secret = nullptr;
    QPushButton* m_sync = nullptr;
    QLabel* m_message = nullptr;
    bool m_running = false;
};

}  // namespace orvessa::ui
