// The screenshot tool's pictures of the order screens: order tracking, quotations and quick orders.
#pragma once
#include <functional>
#include <string>

namespace orvessa {
class Database;
}
namespace orvessa::ui {
struct WindowContext;
}

namespace orvessa {

// Fills the demonstration store with delivery orders, quotations and a quick order, opens each screen in
// Arabic then English and hands each picture's file name ("orders_ar.png", ...) to `save`. Returns the
// number of pictures that failed.
int save_order_screens(Database& db, ui::WindowContext& context, const std::function<bool(const std::string&)>& save);

}  // namespace orvessa
