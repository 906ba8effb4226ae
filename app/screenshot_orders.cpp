/*
 * Seeds one store through its named calls, then drives the real widgets and hands the caller a
 * file name whenever a screen is ready for its picture. Seeding comes first, because the typed
 * quick order looks for a customer and goods by parts of the names seeded here. Navigation, typing
 * and language switches are each followed by a settling step, so pictures are not taken of a
 * half-loaded screen. The interface is put back to Arabic after each section.
 */
#include "app/screenshot_orders.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <nlohmann/json.hpp>

#include "store/core/database.hpp"
#include "ui/quick_orders/quick_orders_view.hpp"
#include "ui/common/background.hpp"
#include "ui/shell/main_layout.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa {
namespace {

// Acts as the local owner, so seeding does not depend on which user is logged in to the window.
Json call(Database& db, const char* name, Json args, Json kwargs = Json::object()) {
    return db.call(Actor::local_owner(), name, std::move(args), std::move(kwargs));
}

// One pass may not be enough, since a finished load can start another; the wait then runs the
// event loop so the result is painted.
void settle() {
    for (int i = 0; i < 4; ++i) ui::finish_background_work();
    QTest::qWait(150);
}

struct Seeded {
    std::vector<int64_t> products;
    std::vector<int64_t> customers;
};

Seeded seed_orders(Database& db) {
    Seeded seeded;
    // Name, barcode and price as text. The barcodes differ from those the screenshot tool adds to
    // the same store.
    const char* const goods[][3] = {{"مياه معدنية 1.5 لتر", "7290001", "2.5"}, {"دقيق فاخر 25 كغ", "7290002", "95"},
                                    {"زيت دوار الشمس 1.8 لتر", "7290003", "21"}, {"سكر ناعم 1 كغ", "7290004", "4.8"}};
    for (const auto& row : goods)
        seeded.products.push_back(call(db, "add_product", Json::array(),
                                       {{"name", row[0]}, {"barcode", row[1]}, {"category_id", nullptr}, {"unit", "قطعة"},
                                        {"cost_price", 1}, {"sell_price", std::stod(row[2])}, {"stock_qty", 200}})
                                      .get<int64_t>());
    const char* const people[][2] = {{"مخبز الأمل", "0591112223"}, {"سوبرماركت الريحان", "0597778889"},
                                     {"مقهى المدينة", "0564445556"}};
    for (const auto& row : people)
        seeded.customers.push_back(call(db, "add_customer", Json::array({row[0], row[1]})).get<int64_t>());

    // `customer` and `product` are positions in the seeded lists, not database ids; an empty
    // `state` means that no shipping status is sent.
    struct Order {
        size_t customer;
        size_t product;
        double quantity;
        const char* state;
        const char* address;
        bool paid;
    };
    for (const Order& order : {Order{0, 1, 3, "", "نابلس - شارع رفيديا", false}, Order{1, 0, 24, "preparing", "رام الله - البيرة", true},
                               Order{2, 2, 6, "shipped", "الخليل - باب الزاوية", false},
                               Order{0, 3, 10, "delivered", "نابلس - شارع رفيديا", true}}) {
        const double price = std::stod(goods[order.product][2]);
        // The first order is 3 sacks at 95, so 285; discount and tax are zero, which lets the same
        // figure serve as line total, subtotal and total.
        const double total = order.quantity * price;
        Json kwargs = {{"branch_id", 1}, {"user_id", 1}, {"customer_id", seeded.customers[order.customer]},
                       {"items", Json::array({{{"product_id", seeded.products[order.product]}, {"quantity", order.quantity},
                                               {"unit_price", price}, {"total", total}}})},
                       {"subtotal", total}, {"discount_type", "amount"}, {"discount_value", 0}, {"tax_rate", 0},
                       {"tax_amount", 0}, {"total", total}, {"paid_amount", order.paid ? total : 0.0},
                       {"payment_method", order.paid ? "cash" : "credit"}, {"order_type", "delivery"},
                       {"shipping_address", order.address}, {"shipping_phone", people[order.customer][1]}};
        // The key is left out for an empty state instead of being sent as an empty string, so
        // create_invoice settles the status of the first order itself.
        if (*order.state) kwargs["shipping_status"] = order.state;
        call(db, "create_invoice", Json::array(), kwargs);
    }
    for (auto [customer, product, quantity] : {std::tuple{1, 1, 5.0}, std::tuple{2, 2, 12.0}, std::tuple{0, 0, 48.0}}) {
        const double price = std::stod(goods[product][2]);
        Json line = {{"product_id", seeded.products[static_cast<size_t>(product)]}, {"quantity", quantity},
                     {"unit_price", price}, {"total", quantity * price}};
        Json saved = call(db, "create_quotation", Json::array(),
                          {{"branch_id", 1}, {"user_id", 1}, {"customer_id", seeded.customers[static_cast<size_t>(customer)]},
                           {"items", Json::array({line})}, {"subtotal", quantity * price}, {"discount_type", "amount"},
                           {"discount_value", 0}, {"tax_rate", 0}, {"tax_amount", 0}, {"total", quantity * price}});
        // Just the third customer's quotation (12 at 21, 252 in all) becomes an invoice; the other
        // two stay quotations, so the list shows both kinds.
        if (customer == 2) call(db, "convert_quotation_to_invoice", Json::array({saved[0], 1}));
    }
    return seeded;
}

// A quick order typed as a person would: a customer, then "name*quantity" lines.
void type_quick_order(ui::WindowContext& context) {
    auto* view = dynamic_cast<ui::QuickOrdersView*>(context.main_layout->current_view_object());
    if (!view) return;
    auto* customer = view->findChild<QLineEdit*>("quick_customer_search");
    auto* entry = view->findChild<QLineEdit*>("quick_product_entry");
    customer->setFocus();
    customer->setText(ui::qs("الريحان"));
    settle();
    QTest::keyClick(customer, Qt::Key_Return);
    settle();
    // Each is the start of a seeded product name; the second gives its quantity after a space
    // instead of a star.
    for (const char* line : {"دقيق*2", "زيت 4", "مياه*12"}) {
        entry->setFocus();
        entry->setText(ui::qs(line));
        QTest::keyClick(entry, Qt::Key_Return);
        settle();
    }
    entry->setFocus();
    entry->setText(ui::qs("سكر"));  // the suggestions open under the entry
    settle();
}

}  // namespace

int save_order_screens(Database& db, ui::WindowContext& context, const std::function<bool(const std::string&)>& save) {
    seed_orders(db);
    int failures = 0;
    for (const char* section : {"orders", "quotations", "quick_orders"}) {
        context.main_layout->navigate_to(section);
        settle();
        // Typed once, before the language loop, so the order is not entered a second time for the
        // English picture.
        if (std::string(section) == "quick_orders") type_quick_order(context);
        for (const char* language : {"ar", "en"}) {
            ui::apply_language(language);
            settle();
            // `save` returns true on success, so its negation adds 1 for each picture that failed.
            failures += !save(std::string(section) + "_" + language + ".png");
        }
        ui::apply_language("ar");
        settle();
    }
    return failures;
}

}  // namespace orvessa
