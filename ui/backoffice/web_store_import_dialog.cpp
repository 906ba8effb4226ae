/*
 * Collects the address and keys of a web store and runs an import from it in the background.
 * show_platform() fits the fields to the chosen platform, and sync_now() copies the input, hands
 * it to a worker and returns a closure that brings the result back to the widgets. Success
 * reports, calls the imported callback and closes the dialog; failure leaves it open with the
 * message.
 */
#include "ui/backoffice/web_store_import_dialog.hpp"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "i18n/language.hpp"
#include "net/webstore/ecommerce_sync.hpp"
#include "ui/common/background.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

// The store is held as a plain pointer and used by the worker, so it must outlive a running
// import. The imported callback may be empty.
WebStoreImportDialog::WebStoreImportDialog(Store* store, Actor actor, int64_t branch_id, std::function<void()> imported,
                                           QWidget* parent)
    : QDialog(parent), m_store(store), m_actor(std::move(actor)), m_branch_id(branch_id), m_imported(std::move(imported)) {
    setObjectName("ecommerce_sync");
    setWindowTitle(pair_text("استيراد من متجر إلكتروني", "Import from a web store"));
    setMinimumWidth(460);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    m_platform = new QComboBox(this);
    m_platform->setObjectName("platform");
    m_platform->addItem("WooCommerce", "woocommerce");
    m_platform->addItem("Shopify", "shopify");
    form->addRow(pair_text("المنصة", "Platform"), m_platform);
    m_url = new QLineEdit(this);
    m_url->setObjectName("store_url");
    form->addRow(pair_text("رابط المتجر", "Store URL"), m_url);
    m_key_label = new QLabel(this);
    m_key = new QLineEdit(this);
    m_key->setObjectName("api_key");
    // Echoes dots in place of the typed key; text() still returns the real characters.
    m_key->setEchoMode(QLineEdit::Password);
    form->addRow(m_key_label, m_key);
    m_secret_label = new QLabel("Consumer Secret", this);
    m_secret = new QLineEdit(this);
    m_secret->setObjectName("api_secret");
    m_secret->setEchoMode(QLineEdit::Password);
    form->addRow(m_secret_label, m_secret);
    layout->addLayout(form);
    m_message = new QLabel(this);
    m_message->setObjectName("ecommerce_sync_message");
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    m_sync = new QPushButton(pair_text("مزامنة الآن", "Sync now"), this);
    m_sync->setObjectName("sync_now");
    set_variant(m_sync, "primary");
    layout->addWidget(m_sync);
    connect(m_sync, &QPushButton::clicked, this, &WebStoreImportDialog::sync_now);
    connect(m_platform, &QComboBox::currentIndexChanged, this, &WebStoreImportDialog::show_platform);
    // The boxes were filled before the connection above, so the first selection was not seen.
    // Without this call the key label would have no text.
    show_platform();
}

// Shopify takes a single token, so the secret's field and label are hidden together. Text already
// typed there stays but is not passed to the Shopify import.
void WebStoreImportDialog::show_platform() {
    bool shopify = m_platform->currentData().toString() == "shopify";
    m_url->setPlaceholderText(shopify ? "my-shop.myshopify.com" : "https://shop.example.com");
    m_key_label->setText(shopify ? "Access Token" : "Consumer Key");
    m_secret_label->setVisible(!shopify);
    m_secret->setVisible(!shopify);
}

void WebStoreImportDialog::sync_now() {
    // The disabled button stops clicks, and this flag also stops direct calls to the slot while an
    // import runs.
    if (m_running) return;
    m_running = true;
    m_sync->setEnabled(false);
    m_sync->setText(pair_text("جاري المزامنة...", "Synchronising..."));
    m_message->clear();
    bool shopify = m_platform->currentData().toString() == "shopify";
    // Widgets may be read only on the GUI thread, so everything the worker needs is copied before
    // it starts.
    std::string url = utf8(m_url->text()), key = utf8(m_key->text()), secret = utf8(m_secret->text());
    Store* store = m_store;
    Actor actor = m_actor;
    int64_t branch = m_branch_id;
    // The work has two halves: the body does the slow network part without touching a widget, and
    // the function it returns makes every change to the dialog.
    run_in_background(this, [this, shopify, url, key, secret, store, actor, branch]() -> std::function<void()> {
        net::ECommerceSync sync(*store, actor, branch);
        net::WebAnswer answer = shopify ? sync.sync_from_shopify(url, key) : sync.sync_from_woocommerce(url, key, secret);
        return [this, answer] {
            // Reset before looking at the answer, so that success and failure both leave the
            // dialog ready for another run.
            m_running = false;
            m_sync->setEnabled(true);
            m_sync->setText(pair_text("مزامنة الآن", "Sync now"));
            // Read when the import ends, so the message follows the language in use at that
            // moment.
            bool english = i18n::is_english();
            if (answer.success) {
                // Shown on the parent when there is one, because accept() closes this dialog and
                // would take the message with it.
                show_snack(parentWidget() ? parentWidget() : this, qs(answer.text(english ? "en" : "ar")), SnackKind::Success);
                // Runs before accept(), while the dialog is still open.
                if (m_imported) m_imported();
                accept();
                return;
            }
            // The same text goes to the label, which stays until the next attempt, and to the
            // snack bar.
            QString text = pair_text("❌ فشل: ", "❌ Failed: ") + qs(answer.text(english ? "en" : "ar"));
            m_message->setText(text);
            set_variant(m_message, "error");
            show_snack(this, text, SnackKind::Failure);
        };
    });
}

}  // namespace orvessa::ui
