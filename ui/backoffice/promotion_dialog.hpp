// The add/edit dialog of a promotion: percentage, fixed amount or a two-product bundle, its dates, and the
// products it covers (picked by barcode or name) or all products.
#pragma once
#include <QDialog>
#include <functional>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvessa::ui {

class BackofficeScreen;

class PromotionDialog : public QDialog {
    Q_OBJECT
public:
    // `promotion` and `products` are the stored row and its products when editing (null row when adding).
    PromotionDialog(BackofficeScreen* screen, const Json& promotion, const Json& products);

    Json form() const;  // name, discount_type, discount_value, start_date, end_date, product_ids, apply_to_all
    void add_product_code(const QString& code);
    void save();

signals:
    void saved();

protected:
    // Enter belongs to the product field (it adds the product): only the Save button saves.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void add_product(const Json& product);

    BackofficeScreen* m_screen;
    Json m_promotion;
    QLineEdit* m_name;
    QComboBox* m_type;
    QDoubleSpinBox* m_value;
    QDateEdit* m_start;
    QDateEdit* m_end;
    QCheckBox* m_all;
    QLineEdit* m_code;
    QListWidget* m_products;
    QLabel* m_error;
    QPushButton* m_save;
};

}  // namespace orvessa::ui
