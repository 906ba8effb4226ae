// The dialogs the add pipeline opens when a product needs more than a click: weight, price, variant,
// serial, dimensions, or an alternative when it is out of stock. Each is modal to the till and non-blocking;
// Cancel closes it without adding.
#pragma once
#include <QString>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/core/json.hpp"

class QWidget;

namespace orvessa::ui::pos {

struct Choice {
    QString title;
    QString subtitle;
    Json value;
};

void open_weight_dialog(QWidget* parent, const QString& name, std::function<void(double kg)> add);
void open_price_dialog(QWidget* parent, const QString& name, const QString& symbol, std::function<void(double price)> add);
// Variants and serials: a scrolling list, a choice closes the dialog.
void open_choice_dialog(QWidget* parent, const char* object_name, const QString& title, const std::vector<Choice>& choices,
                        std::function<void(const Json& value)> chosen);
// `keep_same` adds the product itself.
void open_alternatives_dialog(QWidget* parent, const std::vector<Choice>& alternatives,
                              std::function<void(const Json& value)> chosen, std::function<void()> keep_same);
// Length, area or volume; `add` gets the computed quantity and the name suffix "[mode:l|w|h]".
void open_dimensions_dialog(QWidget* parent, const Json& product, double multiplier,
                            std::function<void(double quantity, const QString& suffix)> add);

}  // namespace orvessa::ui::pos
