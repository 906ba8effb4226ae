#include "ui/returns/return_figures.hpp"

#include <QString>
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace orvessa::ui {

double returned_quantity(const ReturnLineChoice& line) {
    if (!line.ticked) return 0;
    bool ok = false;
    double typed = QString::fromStdString(line.quantity_text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(typed) || typed <= 0) return 0;
    return std::min(typed, line.sold);
}

ReturnFigures return_figures(const std::vector<ReturnLineChoice>& lines, double tax_rate) {
    ReturnFigures figures;
    for (const ReturnLineChoice& line : lines) figures.net += returned_quantity(line) * line.unit_price;
    figures.tax = tax_rate > 0 ? figures.net * tax_rate / 100.0 : 0.0;
    figures.gross = figures.net + figures.tax;
    return figures;
}

Json return_items(const std::vector<ReturnLineChoice>& lines) {
    Json items = Json::array();
    for (const ReturnLineChoice& line : lines) {
        double quantity = returned_quantity(line);
        if (quantity <= 0) continue;
        Json item = {{"product_id", line.product_id},
                     {"quantity", quantity},
                     {"unit_price", line.unit_price},
                     {"total", quantity * line.unit_price}};
        if (line.invoice_item_id > 0) item["invoice_item_id"] = line.invoice_item_id;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace orvessa::ui
