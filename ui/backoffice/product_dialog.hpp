// The add/edit dialog of a product: prices per customer type, cost, opening stock, kind (weighted with its PLU,
// service, serials), active flag, and the pages for units, variants, modifiers, components, serials and batches.
#pragma once
#include <QDialog>
#include <functional>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace orvessa::ui {

// What the dialog opens with: the product and its parts when editing (null product when adding), the
// categories to choose from and the raw materials a recipe may use.
struct ProductDialogData {
    Json product;
    Json units = Json::array();
    Json variants = Json::array();
    Json modifiers = Json::array();
    Json components = Json::array();
    Json batches = Json::array();
    Json categories = Json::array();
    Json raw_materials = Json::array();
};

class ProductDialog : public QDialog {
    Q_OBJECT
public:
    // `save` gets the form (fields and parts) and calls `finished(ok, message)` when the store answered.
    using Saver = std::function<void(const Json& form, std::function<void(bool ok, const QString& message)> finished)>;
    ProductDialog(const ProductDialogData& data, Saver save, QWidget* parent);

    bool editing() const { return !m_product.is_null(); }
    // The form as the store's create_product_form / update_product_form take it.
    Json form() const;
    void save();

private:
    void fill(const ProductDialogData& data);

    Json m_product;
    Saver m_save;
    QLineEdit* m_name;
    QLineEdit* m_barcode;
    QComboBox* m_category;
    QLineEdit* m_unit;
    QDoubleSpinBox* m_price;
    QDoubleSpinBox* m_wholesale;
    QDoubleSpinBox* m_special;
    QDoubleSpinBox* m_cost;
    QDoubleSpinBox* m_stock;
    QDoubleSpinBox* m_min_stock;
    QCheckBox* m_weighted;
    QLineEdit* m_plu;
    QCheckBox* m_service;
    QCheckBox* m_serials;
    QCheckBox* m_raw_material;
    QCheckBox* m_active;
    QTableWidget* m_units;
    QTableWidget* m_variants;
    QTableWidget* m_modifiers;
    QTableWidget* m_components;
    QPlainTextEdit* m_serial_numbers;
    QTableWidget* m_batches;
    QLabel* m_error;
    QPushButton* m_save_button;
    Json m_raw_materials;
};

}  // namespace orvessa::ui
