// The weight label dialog of a weighed product (opened from the products list's scale button).
#pragma once
#include <nlohmann/json.hpp>

#include "devices/labels/weight_label.hpp"
#include "store/core/json.hpp"

class QDialog;
class QWidget;

namespace orvessa::ui::pos {

// Shows the price per kilogram and the weight code, takes a weight, previews the barcode and the total, and
// prints the label through `opener`. Returns the dialog (open, deleted on close).
QDialog* open_weight_label_dialog(QWidget* parent, const Json& product,
                                  devices::LabelOpener opener = devices::open_in_browser);

}  // namespace orvessa::ui::pos
