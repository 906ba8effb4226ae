// The purchases screen: goods bought from a supplier saved as a posted purchase. A product grid (40 at a
// time) and a cart with units, serials, tax, currency, paid amount and method (an outgoing check recorded in
// the portfolio), a keyboard-only fast entry dialog, and the assistant's purchase-image import (a hook).
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "store/core/json.hpp"
#include "ui/common/backoffice_screen.hpp"
#include "ui/purchases/purchase_cart.hpp"
#include "ui/purchases/purchase_dialogs.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace orvessa::ui {

class PurchasesView;
enum class SnackKind;

// The photographed supplier invoice is read by the assistant; its module installs the import here.
// Until one is installed the button says that the assistant is not configured.
using PurchaseImageImport = std::function<void(PurchasesView& view)>;
void set_purchase_image_import(PurchaseImageImport import);

// What a purchase is saved with, from the cart or from the fast entry dialog.
struct PurchaseSubmission {
    int64_t supplier_id = 0;
    Json items;
    double total = 0;  // purchase currency
    double tax = 0;
    double paid = 0;
    std::string method = "cash";
    std::optional<OutgoingCheck> check;
};

class PurchasesView : public BackofficeScreen {
    Q_OBJECT
public:
    explicit PurchasesView(const ScreenArgs& args);

    PurchaseCart& cart() { return m_cart; }
    void load_products(bool append);
    // Enter in the search field: barcode, barcode without leading zeros, id, then an exact name.
    void add_by_code(const QString& code);
    // Reads the product's units, then adds `quantity` of the unit named `unit_name` (the base unit when empty).
    void add_product(const Json& product, double quantity = 1, const std::string& unit_name = {});
    void refresh_cart();
    void save();
    void open_fast_entry();
    void import_image();
    bool show_add_dialog() override;  // the new-supplier form
    void on_reopen() override;

    // Saves a purchase (the rights checked, the check recorded); `saved` gets the purchase number.
    void submit(PurchaseSubmission submission, std::function<void(const std::string& number)> saved,
                std::function<void(const QString& message)> failed);
    int64_t supplier_id() const;
    double rate() const { return m_rate; }
    const Json& suppliers() const { return m_suppliers; }
    bool may_buy() const { return may("suppliers_manage"); }
    void say(const QString& text, SnackKind kind);

private:
    QWidget* build_top_bar();
    QWidget* build_cart();
    void load_suppliers(std::optional<int64_t> choose = std::nullopt);
    void load_categories();
    void choose_method();
    double tax_percent() const;
    void update_total();
    void open_serials(size_t line);

    std::function<void(const std::string&)> m_navigate;
    PurchaseCart m_cart;
    Json m_suppliers = Json::array();
    Json m_currencies = Json::array();
    double m_rate = 1.0;
    std::string m_symbol = "₪";
    Json m_category = nullptr;
    int m_offset = 0;
    bool m_loading = false;
    std::optional<OutgoingCheck> m_pending_check;
    QComboBox* m_supplier = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_type = nullptr;
    QWidget* m_categories = nullptr;
    QListWidget* m_products = nullptr;
    QPushButton* m_more = nullptr;
    QTableWidget* m_lines = nullptr;
    QLabel* m_empty = nullptr;
    QComboBox* m_method = nullptr;
    QLineEdit* m_tax = nullptr;
    QLineEdit* m_paid = nullptr;
    QComboBox* m_currency = nullptr;
    QLabel* m_total = nullptr;
};

}  // namespace orvessa::ui
