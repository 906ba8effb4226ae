// The demo shop is built through the store's own operations, as the local owner, so it holds only what
// the program itself could have written: stock movements, invoices and journal entries included.
#include "store/system/demo_store.hpp"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "store/catalog/weight_barcode.hpp"
#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"
#include "store/core/sqlite.hpp"

namespace orvessa {

namespace {

struct Item {
    const char* name;
    double price;
};
struct Size {
    const char* label;
    double factor;
};
struct Shelf {
    const char* category;
    const char* color;
    std::vector<Item> items;
    std::vector<Size> sizes;
    std::vector<const char*> brands = {""};
};

// Packaged goods: every item in every size makes one product with its own barcode.
const std::vector<Shelf>& shelves() {
    static const std::vector<Shelf> list = {
        {"مشروبات", "#2196F3",
         {{"مياه معدنية", 1.5}, {"عصير برتقال", 6}, {"عصير تفاح", 6}, {"عصير مانجا", 7}, {"مشروب غازي كولا", 4},
          {"مشروب غازي برتقال", 4}, {"شاي مثلج بالليمون", 5}, {"مشروب طاقة", 8}, {"حليب بالشوكولاتة", 5},
          {"عصير رمان", 9}},
         {{"250 مل", 0.6}, {"500 مل", 1}, {"1 لتر", 1.7}, {"1.5 لتر", 2.2}},
         {"", "الريان"}},
        {"ألبان", "#00BCD4",
         {{"حليب طازج", 6.5}, {"لبن رائب", 5}, {"لبنة", 9}, {"زبدة", 12}, {"قشطة", 7}, {"حليب طويل الأجل", 6},
          {"زبادي بالفواكه", 4}, {"جبنة مثلثات", 11}},
         {{"صغير", 0.6}, {"وسط", 1}, {"كبير", 1.8}},
         {"", "الجبل"}},
        {"مخبوزات", "#FF9800",
         {{"خبز عربي", 5}, {"خبز توست أبيض", 7}, {"خبز توست أسمر", 8}, {"كعك بالسمسم", 6}, {"بسكويت بالتمر", 9},
          {"كرواسون بالجبنة", 4}, {"معمول بالتمر", 15}, {"بسكويت شاي", 5}},
         {{"عبوة صغيرة", 0.7}, {"عبوة عائلية", 1.6}}},
        {"معلبات ومواد تموينية", "#795548",
         {{"أرز بسمتي", 18}, {"سكر أبيض", 7}, {"طحين متعدد الاستعمالات", 9}, {"عدس أحمر", 10}, {"حمص حب", 9},
          {"زيت زيتون بكر", 45}, {"زيت دوار الشمس", 15}, {"معكرونة", 5}, {"تونة معلبة", 8}, {"فول مدمس معلب", 5},
          {"صلصة طماطم", 4}, {"شاي أسود", 14}, {"قهوة عربية بالهيل", 22}, {"ملح طعام", 2}},
         {{"500 غم", 0.6}, {"1 كغم", 1}, {"2 كغم", 1.9}}},
        {"منظفات", "#9C27B0",
         {{"سائل جلي", 8}, {"مسحوق غسيل", 25}, {"منظف أرضيات", 12}, {"مناديل ورقية", 6}, {"معطر جو", 10},
          {"صابون يدين", 7}, {"شامبو", 16}, {"معجون أسنان", 9}},
         {{"صغير", 0.6}, {"وسط", 1}, {"كبير", 1.7}}},
        {"حلويات", "#E91E63",
         {{"شوكولاتة بالحليب", 5}, {"شوكولاتة داكنة", 6}, {"حلقوم", 12}, {"حلاوة طحينية", 14}, {"علكة نعناع", 2},
          {"رقائق بطاطا", 3}, {"فستق حلبي محمص", 25}, {"بزر بطيخ", 10}},
         {{"صغير", 0.6}, {"وسط", 1}, {"كبير", 1.8}}},
        {"مجمدات", "#3F51B5",
         {{"بازيلاء مجمدة", 7}, {"ذرة حلوة مجمدة", 7}, {"صدر دجاج مجمد", 28}, {"بطاطا مقلية مجمدة", 9},
          {"سمك فيليه مجمد", 32}, {"كبة مجمدة", 24}, {"سمبوسك مجمد", 18}, {"بوظة فانيلا", 12}},
         {{"400 غم", 0.6}, {"800 غم", 1}, {"عبوة عائلية", 1.7}}},
        {"أدوات منزلية", "#8BC34A",
         {{"أكياس نفايات", 6}, {"ورق ألمنيوم", 9}, {"نايلون تغليف", 7}, {"أكواب بلاستيك", 5}, {"صحون ورقية", 6},
          {"إسفنج جلي", 4}, {"قفازات مطبخ", 8}, {"شمع إنارة", 5}, {"بطاريات AA", 12}, {"ولاعة", 3}},
         {{"عبوة", 1}, {"عبوة توفير", 1.8}}},
    };
    return list;
}

// Sold by weight with a scale PLU; prices per kilogram.
const std::vector<std::tuple<const char*, double, const char*>>& weighed_goods() {
    static const std::vector<std::tuple<const char*, double, const char*>> list = {
        {"جبنة بيضاء نابلسية", 38, "101"}, {"جبنة عكاوي", 35, "102"},   {"زيتون أخضر", 22, "103"},
        {"طماطم", 4, "201"},               {"خيار", 5, "202"},          {"بطاطا", 3.5, "203"},
        {"تفاح أحمر", 9, "204"},           {"موز", 8, "205"},           {"برتقال", 6, "206"},
        {"لحم عجل", 85, "301"},            {"دجاج طازج", 22, "302"},     {"لحم مفروم", 75, "303"},
    };
    return list;
}

std::string ean13(int64_t serial) {
    std::string digits = std::to_string(serial);
    std::string code = "729" + std::string(9 - digits.size(), '0') + digits;
    return code + calculate_ean13_check_digit(code);
}

class DemoBuilder {
public:
    explicit DemoBuilder(Database& db) : m_db(db) {}

    Json call(std::string_view name, const Json& args, const Json& kwargs = Json::object()) {
        return m_db.call(Actor::local_owner(), name, args, kwargs);
    }
    int64_t id(std::string_view name, const Json& args, const Json& kwargs = Json::object()) {
        return call(name, args, kwargs).get<int64_t>();
    }
    void setting(const char* key, const char* value) {
        call("set_setting", Json::array(), {{"key", key}, {"value", value}});
    }
    int64_t category(const char* name, const char* color) { return id("add_category", Json::array({name, color})); }

    int64_t product(Json fields) {
        fields["barcode"] = fields.value("barcode", ean13(++m_serial));
        if (!fields.contains("stock_qty")) fields["stock_qty"] = 40 + (m_serial * 37) % 160;
        if (!fields.contains("unit")) fields["unit"] = "قطعة";
        ++m_products;
        return id("add_product", Json::array(), fields);
    }

    Database& m_db;
    std::map<std::string, int64_t> m_by_name;
    int64_t m_serial = 0;
    int m_products = 0;
};

double round_price(double value) { return static_cast<double>(static_cast<int64_t>(value * 2 + 0.5)) / 2; }

}  // namespace

DemoStoreSummary seed_demo_store(Database& db) {
    Json existing = db.get_connection().scalar("SELECT COUNT(*) FROM products", Json::array()).value_or(Json(0));
    if (existing.get<int64_t>() > 0)
        throw UserError("store_not_empty", "المتجر يحتوي على منتجات؛ يُنشأ المتجر التجريبي في متجر جديد فقط",
                        "This store already holds products; the demo shop is made in a new store only");
    DemoBuilder b(db);
    DemoStoreSummary summary;

    for (auto [key, value] : {std::pair{"setup_completed", "1"}, {"first_login_pref_done", "1"},
                              {"store_name", "سوبرماركت الياسمين"}, {"tax_rate", "16"}, {"loyalty_enabled", "1"},
                              {"loyalty_point_value", "0.1"}, {"loyalty_ratio", "0.1"}, {"base_currency", "ILS"},
                              {"printer_type", "thermal_80"}, {"allow_negative_stock", "0"}})
        b.setting(key, value);

    // Two branches and two currencies: the shekel and the dollar.
    b.call("add_branch", Json::array({"فرع البيرة", "البيرة - شارع القدس", "022401234"}));
    summary.branches = static_cast<int>(b.call("get_all_branches", Json::array()).size());
    b.call("update_exchange_rate", Json::array({"USD", 3.7}));
    db.get_connection().execute("UPDATE currencies SET is_active = CASE WHEN code IN ('ILS', 'USD') THEN 1 ELSE 0 END",
                                Json::array());

    // Card takings wait in their own account until the bank pays them; expenses go to operating expenses.
    Json current_assets = b.call("get_account_id_by_code", Json::array({"11"}));
    int64_t card_account = b.id("add_account", Json::array(),
                                {{"code", "119"}, {"name", "مقبوضات البطاقات"}, {"account_type", "asset"},
                                 {"parent_id", current_assets}});
    b.call("set_mapping_account", Json::array({"pos_card", card_account}));
    b.call("set_mapping_account", Json::array({"pos_expenses", b.call("get_account_id_by_code", Json::array({"52"}))}));

    // Users: admin and a cashier, both "demo".
    Json admin = b.call("get_all_users", Json::array());
    for (const Json& user : admin)
        if (user.value("username", "") == "admin") b.call("change_password", Json::array({user["id"], kDemoPassword}));
    b.call("add_user", Json::array({"cashier", kDemoPassword, "أمين الصندوق", "cashier", 1}));

    // Packaged goods.
    int64_t first_piece = 0;
    for (const Shelf& shelf : shelves()) {
        int64_t category = b.category(shelf.category, shelf.color);
        for (const char* brand : shelf.brands)
        for (const Item& item : shelf.items)
            for (const Size& size : shelf.sizes) {
                double price = round_price(item.price * size.factor * (*brand ? 1.1 : 1));
                if (price <= 0) price = 0.5;
                std::string name = std::string(item.name) + (*brand ? std::string(" ") + brand : "") + " " + size.label;
                int64_t made = b.product({{"name", name},
                                          {"category_id", category},
                                          {"cost_price", round_price(price * 0.7)},
                                          {"sell_price", price},
                                          {"wholesale_price", round_price(price * 0.9)},
                                          {"distributor_price", round_price(price * 0.82)}});
                if (!first_piece) first_piece = made;
                b.m_by_name[name] = made;
            }
    }
    Json first = b.call("get_product_by_id", Json::array({first_piece}));
    summary.cashier_barcode = first.value("barcode", "");
    // The carton of the first product: 12 pieces under one barcode.
    summary.carton_barcode = ean13(900001);
    b.call("add_product_unit", Json::array(),
           {{"product_id", first_piece}, {"unit_name", "كرتونة"}, {"barcode", summary.carton_barcode},
            {"quantity_per_unit", 12}, {"sell_price", round_price(first.value("sell_price", 1.0) * 11)}});

    // Weighed goods with their scale PLUs.
    int64_t fresh = b.category("خضار ولحوم وأجبان", "#4CAF50");
    for (const auto& [name, price, plu] : weighed_goods())
        b.product({{"name", name}, {"category_id", fresh}, {"unit", "كغم"}, {"cost_price", round_price(price * 0.7)},
                   {"sell_price", price}, {"is_weighted", 1}, {"weight_code", plu}, {"stock_qty", 120}});
    summary.weighed_plu = std::get<2>(weighed_goods().front());

    // A shirt with its sizes, a service and an open-price item.
    int64_t clothes = b.category("ملابس", "#607D8B");
    int64_t shirt = b.product({{"name", "قميص قطني"}, {"category_id", clothes}, {"cost_price", 30}, {"sell_price", 55}});
    for (const char* size : {"S", "M", "L", "XL"})
        b.call("add_product_variant", Json::array(),
               {{"product_id", shirt}, {"variant_name", size}, {"barcode", ean13(++b.m_serial)}, {"sell_price", 55},
                {"stock_qty", 15}});
    int64_t services = b.category("خدمات", "#9E9E9E");
    b.product({{"name", "خدمة توصيل للمنزل"}, {"category_id", services}, {"cost_price", 0}, {"sell_price", 10},
               {"is_service", 1}, {"stock_qty", 0}});
    b.product({{"name", "صنف متنوع (سعر مفتوح)"}, {"category_id", services}, {"cost_price", 0}, {"sell_price", 0},
                {"has_open_price", 1}, {"stock_qty", 1000}});
    summary.products = b.m_products;

    // A promotion on the orange juices and a bundle of bread with labneh.
    std::vector<int64_t> juices;
    for (const auto& [name, made] : b.m_by_name)
        if (name.rfind("عصير برتقال", 0) == 0) juices.push_back(made);
    int64_t bread = b.m_by_name.at("خبز عربي عبوة صغيرة");
    int64_t labneh = b.m_by_name.at("لبنة وسط");
    std::string year = today().substr(0, 4);
    b.call("add_promotion", Json::array({"خصم العصائر 10%", "percentage", 10, year + "-01-01", year + "-12-31", juices}));
    b.call("add_promotion", Json::array({"فطور الصباح: خبز + لبنة", "bundle_2", 11, year + "-01-01", year + "-12-31",
                                             Json::array({bread, labneh})}));

    // Customers of each price type; some owe from an earlier credit sale and all have points.
    struct CustomerSeed {
        const char* name;
        const char* phone;
        const char* type;
        double points;
        double owes;
    };
    const CustomerSeed customers[] = {
        {"أحمد خليل", "0599123456", "retail", 250, 0},       {"سارة يوسف", "0598765432", "retail", 120, 85},
        {"مطعم الزيتونة", "0567001122", "wholesale", 40, 320}, {"شركة النور للتوزيع", "0522334455", "distributor", 0, 640},
    };
    for (const CustomerSeed& seed : customers) {
        int64_t customer = b.id("add_customer", Json::array(),
                                {{"name", seed.name}, {"phone", seed.phone}, {"customer_type", seed.type}});
        if (seed.points > 0) b.call("add_loyalty_points", Json::array({customer, seed.points}));
        if (seed.owes > 0) {
            // An earlier sale on credit of rice bags worth about what the customer owes.
            int64_t rice = b.m_by_name.at("أرز بسمتي 1 كغم");
            double price = b.call("get_product_by_id", Json::array({rice})).value("sell_price", 1.0);
            double quantity = std::max(1.0, std::floor(seed.owes / price));
            double total = quantity * price;
            b.call("create_invoice", Json::array(),
                   {{"branch_id", 1}, {"user_id", nullptr}, {"customer_id", customer},
                    {"items", Json::array({{{"product_id", rice}, {"quantity", quantity},
                                            {"unit_price", price}, {"total", total}}})},
                    {"subtotal", total}, {"discount_type", "amount"}, {"discount_value", 0}, {"tax_rate", 0},
                    {"tax_amount", 0}, {"total", total}, {"paid_amount", 0}, {"payment_method", "credit"}});
        }
        ++summary.customers;
    }
    return summary;
}

}  // namespace orvessa
