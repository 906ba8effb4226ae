// ProductsView: the whole catalog in pages, searched as the user types (name, barcode, a unit's or variant's
// barcode, a scale PLU), filtered by category and low stock; add, edit and deactivate by the user's rights.
#pragma once
#include <QPointer>
#include <filesystem>
#include <functional>

#include "ui/common/backoffice_screen.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace orvessa::ui {

class ProductDialog;
class ProductsModel;

class ProductsView : public BackofficeScreen {
    Q_OBJECT
public:
    explicit ProductsView(const ScreenArgs& args);

    bool show_add_dialog() override;
    void on_reopen() override;
    ProductsModel* model() const { return m_model; }
    ProductDialog* open_dialog() const { return m_dialog; }
    // Opens the edit dialog of a row once its parts are read.
    void edit_row(int row);
    void deactivate_selected();
    void print_weight_label_for_selected();
    void print_barcode_sheet_for_selected();
    // The import from a WooCommerce or Shopify store (the `ecommerce_sync` dialog).
    void open_web_store_import();
    // How a label page reaches the printer: the system's web browser unless replaced (tests).
    std::function<bool(const std::filesystem::path&)> label_opener;

private:
    void apply_filter();
    void open_product_dialog(const Json& product_id);
    void show_rights();

    QLineEdit* m_search;
    QComboBox* m_category;
    QCheckBox* m_low_stock;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_deactivate;
    QPushButton* m_weight_label;
    QPushButton* m_barcode_sheet;
    QPushButton* m_web_import;
    QTableView* m_table;
    QLabel* m_status;
    QTimer* m_typing;
    ProductsModel* m_model;
    QPointer<ProductDialog> m_dialog;
    bool m_rights_known = false;
    bool m_add_wanted = false;  // F1 or Ctrl+N before the rights were read
};

}  // namespace orvessa::ui
