// The screenshot tool's pictures of the web store screen, against a web store given by its address and keys
// (the test build's demonstration store, started by scripts/screenshots-web-store.sh).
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

struct WebStoreAccess {
    std::string url, key, secret;
};

// Links a few local products to the store's, opens the screen in Arabic then English and hands
// "ecommerce_ar.png" and "ecommerce_en.png" to `save`. Returns the number of pictures that failed.
int save_web_store_screen(Database& db, ui::WindowContext& context, const WebStoreAccess& store,
                          const std::function<bool(const std::string&)>& save);

}  // namespace orvessa
