// The production screen's dialogs. Each opens without blocking the window (a worker fills it) and deletes
// itself when closed; `done` runs after a change was saved.
#pragma once
#include <QString>
#include <functional>

#include "store/core/json.hpp"

namespace orvessa::ui {
class BackofficeScreen;
}

namespace orvessa::ui::production {

using PathChooser = std::function<QString(const QString& proposed)>;

// "بدء أمر إنتاج": product, quantities and costs, the recipe editor with the readiness preview.
void open_new_order_dialog(BackofficeScreen* screen, std::function<void()> done);
// The cancel of one order: the manager approval token (with "request approval") and the reason.
void open_cancel_dialog(BackofficeScreen* screen, const Json& order, std::function<void()> done);
// The order's figures and the materials of its recipe snapshot.
void open_details_dialog(BackofficeScreen* screen, const Json& order);
// The variance report over 30 days with the accounting snapshot, and the open orders with their WIP.
void open_variance_report(BackofficeScreen* screen, const PathChooser& choose_path);
void open_open_orders_report(BackofficeScreen* screen, const PathChooser& choose_path);

}  // namespace orvessa::ui::production
