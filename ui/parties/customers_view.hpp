// The customers screen: the list (total debt, count, search) as a paged model, add and edit (Ctrl+N adds),
// collecting a payment as a receipt voucher in any currency and channel, a debt added by hand, movements,
// the mixed collection of cash, card and checks, the statement, the WhatsApp reminder, export and deactivation, all through the store as the logged-in user.
#pragma once
#include <functional>
#include <string>

#include "ui/parties/party_list_screen.hpp"

class QPushButton;
class QUrl;

namespace orvessa::ui {

class CustomersView : public PartyListScreen {
    Q_OBJECT
public:
    explicit CustomersView(const ScreenArgs& args);

    // Each acts on the selected customer.
    void collect();
    void add_debt();
    void show_movements();
    void send_reminder();
    void mixed_collection();
    void quick_return();
    // Every active customer to a spreadsheet or a PDF through the export engine.
    void export_all(bool as_pdf);

    // Opens web addresses (the system's handler unless a test gives another).
    std::function<bool(const QUrl& url)> url_opener;
    // Where exports go (a save dialog unless a test gives another).
    std::function<QString(const QString& proposed)> choose_path;

protected:
    void update_actions() override;

private:
    QPushButton* m_whatsapp = nullptr;
    std::string m_country_code = "970";
};

}  // namespace orvessa::ui
