// orvessa-fake-web-store: the tests' fake WooCommerce store as a program, filled with a small demonstration
// catalog and two open orders, for taking the web store screen's screenshots. Prints {"url","key","secret"}
// on one line, then serves until its standard input closes.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/fake_web_store.hpp"

using orvessa::Json;
using orvessa::testing::FakeWebStore;

int main() {
    FakeWebStore store;
    const char* const products[][5] = {
        // name, sku, price, stock (empty: not managed), date
        {"زيت زيتون بكر 1 لتر", "WEB-OIL-1", "42.00", "20", "2026-03-10T10:00:00"},
        {"عسل جبلي 500غ", "WEB-HONEY", "60.00", "8", "2026-03-09T10:00:00"},
        {"زعتر بلدي 250غ", "WEB-ZAATAR", "18.00", "5", "2026-03-08T10:00:00"},
        {"Handmade soap (olive)", "WEB-SOAP", "12.50", "30", "2026-03-07T10:00:00"},
        {"Gift box", "", "95.00", "", "2026-03-06T10:00:00"},
        {"قهوة عربية بالهيل 250غ", "WEB-COFFEE", "24.00", "0", "2026-03-05T10:00:00"},
    };
    for (const auto& row : products) {
        Json product = {{"name", row[0]}, {"sku", row[1]}, {"price", row[2]}, {"regular_price", row[2]},
                        {"date_created", row[4]}};
        std::string stock = row[3];
        product["manage_stock"] = !stock.empty();
        product["stock_quantity"] = stock.empty() ? Json() : Json(std::stoi(stock));
        store.add_woo_product(product);
    }
    store.set_woo_orders(Json::array(
        {{{"id", 10482}, {"status", "processing"}, {"date_created", "2026-03-14T18:22:05"}, {"total", "102.00"}, {"currency", "ILS"}},
         {{"id", 10479}, {"status", "processing"}, {"date_created", "2026-03-14T11:05:41"}, {"total", "36.00"}, {"currency", "ILS"}}}));
    std::cout << Json{{"url", store.url()}, {"key", FakeWebStore::kKey}, {"secret", FakeWebStore::kSecret}}.dump()
              << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
