// Purchase documents read from a photo: normalising the extraction and booking it.
#include "ai/purchase_documents.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "ai/action_context.hpp"
#include "ai/actions.hpp"
#include "ai/assistant_settings.hpp"
#include "ai/finders.hpp"
#include "store/core/errors.hpp"
#include "store/core/money.hpp"
#include "store/core/row_values.hpp"
#include "store/core/text.hpp"

namespace orvessa::ai {

namespace {

// The first of several names a model may have used for a field.
Json either(const Json& item, std::initializer_list<const char*> keys) {
    // Keys are tried in order of preference, and a null or blank string counts as absent: a blank
    // "name" with "product_name" set to "Tea" gives "Tea". A numeric 0 counts as present, so
    // "quantity" 0 wins over "qty" 5.
    for (const char* key : keys)
        if (item.contains(key) && !item[key].is_null() && !(item[key].is_string() && trim_text(item[key].get<std::string>()).empty()))
            return item[key];
    // Null tells the callers that none of the names held a value.
    return nullptr;
}

// Reads a loose value as a number that is never negative. The value is wrapped in a one-key object
// because arg_number looks its input up by key. With 0.0 as the first argument of std::max, a NaN
// would also come out as 0.
double amount(const Json& value) {
    Json holder = {{"v", value}};
    return std::max(0.0, arg_number(holder, "v"));
}

std::string text(const Json& value) { return trim_text(json_text(value)); }

}  // namespace

// Rebuilds each item under one fixed set of keys. Those keys are the first choice in each either()
// list, so the result can be passed through again, which happens when an already normalised
// analysis is booked.
Json normalize_purchase_items(const Json& items, const AssistantSettings& settings) {
    Json kept = Json::array();
    // A missing, null or otherwise malformed list becomes an empty one, which callers test for
    // with empty().
    if (!items.is_array()) return kept;
    for (const Json& raw : items) {
        if (!raw.is_object()) continue;
        std::string name = text(either(raw, {"name", "product_name"}));
        double quantity = round_cost(amount(either(raw, {"quantity", "qty"})));
        double price = round_cost(amount(either(raw, {"unit_price", "price", "cost_price"})));
        double total = round_money(amount(either(raw, {"total"})));
        // Quantity 3 at price 2.50 without a total gives 7.50. A positive total from the document
        // is kept even if it differs from the product, since it may include a line discount.
        if (total <= 0 && quantity > 0 && price > 0) total = round_money(quantity * price);
        // The reverse case: total 10 for quantity 4 gives a unit price of 2.50. If price and total
        // are both missing, both stay 0 and the item is still kept.
        if (price <= 0 && total > 0 && quantity > 0) price = round_cost(total / quantity);
        // A line needs a name to be matched and a positive quantity to be booked; one without
        // either is dropped without a warning.
        if (name.empty() || quantity <= 0) continue;
        std::string barcode = text(either(raw, {"barcode", "code"}));
        std::string unit = text(either(raw, {"unit"}));
        // A blank barcode is stored as null rather than as an empty string, because the booking
        // looks up a barcode only when it finds a string here.
        kept.push_back(Json{{"name", name},
                            {"barcode", barcode.empty() ? Json(nullptr) : Json(barcode)},
                            {"quantity", quantity},
                            {"unit_price", price},
                            {"total", total},
                            {"unit", unit.empty() ? (settings.arabic() ? "قطعة" : "Piece") : unit},
                            {"category_name", text(either(raw, {"category_name", "category"}))},
                            {"notes", text(either(raw, {"notes"}))}});
    }
    return kept;
}

// Works from the items upwards: lines are normalised first, their sum stands in for a missing
// subtotal, and the three document sums then complete one another. Text fields are trimmed, and
// nothing is written to the store.
Json normalize_purchase_analysis(const Json& raw_in, const AssistantSettings& settings) {
    // The value() calls below throw on anything but an object, so an answer that is a list or
    // plain text is treated as an empty document.
    const Json raw = raw_in.is_object() ? raw_in : Json::object();
    Json items = normalize_purchase_items(raw.value("items", Json::array()), settings);
    double items_total = 0;
    for (const Json& item : items) items_total += item["total"].get<double>();
    double tax = round_money(amount(either(raw, {"tax_amount"})));
    double subtotal = round_money(amount(either(raw, {"subtotal"})));
    double total = round_money(amount(either(raw, {"total"})));
    // The order of these three steps matters, as each uses the result of the one before. Lines of
    // 100 with a total of 115 and no subtotal or tax give subtotal 100, then tax 15. Subtotal 100
    // with tax 15 and no total gives 115.
    if (subtotal <= 0) subtotal = round_money(items_total);
    if (total <= 0) total = round_money(subtotal + tax);
    // A total below the subtotal, as with a discount, leaves the tax at 0 instead of making it
    // negative.
    if (tax <= 0 && total > subtotal && subtotal > 0) tax = round_money(total - subtotal);
    Json confidence_holder = {{"c", either(raw, {"confidence"})}};
    // 0.78 is the fallback for a missing confidence. The upper bound means that even a reported 1
    // is stored as 0.99.
    double confidence = std::clamp(arg_number(confidence_holder, "c", 0.78), 0.0, 0.99);
    std::string type = text(either(raw, {"document_type"}));
    std::string currency = ascii_upper(text(either(raw, {"currency_code"})));
    Json warnings = Json::array();
    // Warnings in any form other than a list are ignored, and blank entries are dropped.
    if (raw.contains("warnings") && raw["warnings"].is_array())
        for (const Json& warning : raw["warnings"])
            if (!text(warning).empty()) warnings.push_back(text(warning));
    // An analysis without items is still returned, with this warning, so it can be shown;
    // book_purchase_analysis is the one that refuses it.
    if (items.empty())
        warnings.push_back(settings.arabic() ? "لم يتم استخراج أي بنود صالحة من الصورة." : "No valid line items were extracted from the image.");
    return Json{{"document_type", type.empty() ? "unknown" : type},
                {"supplier_name", text(either(raw, {"supplier_name"}))},
                {"invoice_number", text(either(raw, {"invoice_number"}))},
                {"invoice_date", text(either(raw, {"invoice_date"}))},
                {"currency_code", currency.empty() ? settings.currency : currency},
                {"tax_amount", tax},
                {"subtotal", subtotal},
                {"total", total},
                {"confidence", confidence},
                {"notes", text(either(raw, {"notes"}))},
                {"items", items},
                {"warnings", warnings}};
}

// Resolves the supplier first, then turns each item into a purchase line with a product id,
// settles tax and total, and makes one create_purchase call. The analysis must be a JSON object,
// because value() throws on other types. Store changes go through context.call, and the new ids it
// returns feed the later steps.
Json book_purchase_analysis(const ActionContext& context, const Json& analysis, const PurchaseBooking& booking) {
    // Normalised again here, so the analysis may have been edited or never normalised before it
    // arrives.
    Json items = normalize_purchase_items(analysis.value("items", Json::array()), context.settings);
    // Checked before the first store call, so an empty document creates no supplier.
    if (items.empty())
        throw UserError("purchase_items_missing", context.say("No executable purchase items were found.", "لم يتم العثور على بنود مشتريات قابلة للتنفيذ."),
                        "No executable purchase items were found.");
    Json warnings = Json::array();
    std::string supplier_name = text(analysis.value("supplier_name", Json("")));
    Json supplier = find_supplier(context, supplier_name);
    Json supplier_id = supplier.is_null() ? Json(nullptr) : supplier["id"];
    // A new supplier needs a name and the caller's permission. Otherwise the id stays null and the
    // check below stops the booking.
    if (supplier_id.is_null() && !supplier_name.empty() && booking.create_supplier) {
        Json created = context.call("add_supplier", Json{{"name", supplier_name}});
        // The action may answer with an object holding the id or with the bare id; both are
        // accepted.
        supplier_id = created.is_object() && created.contains("id") ? created["id"] : created;
    } else if (!supplier.is_null()) {
        // The stored name replaces the spelling read from the image, so the result reports the
        // supplier actually used.
        supplier_name = text_of(supplier, "name");
    }
    // Must come before the item loop, which can create products; an unresolved supplier then
    // leaves no new products behind.
    if (!json_id(supplier_id))
        throw UserError("supplier_unresolved", context.say("Could not resolve supplier. Please provide or create the supplier first.",
                                                           "تعذر تحديد المورد. يرجى إدخال المورد أو إنشاؤه أولاً."),
                        "Could not resolve supplier. Please provide or create the supplier first.");

    Json lines = Json::array(), created_products = Json::array(), matched_products = Json::array();
    double lines_total = 0;
    for (const Json& item : items) {
        const std::string name = item["name"].get<std::string>();
        Json product = nullptr;
        // The barcode is tried first and the name is only the fallback. An empty object from the
        // lookup counts as no match.
        if (item["barcode"].is_string()) {
            Json hit = context.call("get_product_by_barcode", Json{{"barcode", item["barcode"]}});
            if (hit.is_object() && !hit.empty()) product = hit;
        }
        if (product.is_null()) product = find_product(context, name);
        if (!product.is_null()) {
            matched_products.push_back(Json{{"id", product["id"]}, {"name", product.value("name", Json(name))}});
        } else if (booking.create_products) {
            double cost = item["unit_price"].get<double>();
            // Stock starts at 0 because the quantity belongs to the purchase line. The selling
            // price is the cost plus 18 percent, so a cost of 10 gives 11.80; without a cost it is
            // 1.
            Json id = context.call("add_product", Json{{"name", name},
                                                       {"barcode", item["barcode"]},
                                                       {"category_id", find_category_id(context, text(item["category_name"]))},
                                                       {"unit", item["unit"]},
                                                       {"cost_price", cost},
                                                       {"sell_price", cost > 0 ? round_money(cost * 1.18) : 1.0},
                                                       {"stock_qty", 0},
                                                       {"user_id", opt_json(context.user.document_user_id())}});
            product = Json{{"id", id}, {"name", name}};
            created_products.push_back(product);
        } else {
            warnings.push_back(context.say("Skipped unmatched item: ", "تم تخطي بند غير مطابق: ") + name);
            // A skipped item adds neither a line nor its amount to lines_total, and the caller
            // learns of it from the warnings.
            continue;
        }
        double quantity = item["quantity"].get<double>(), price = item["unit_price"].get<double>();
        double total = item["total"].get<double>() > 0 ? item["total"].get<double>() : round_money(quantity * price);
        lines_total += total;
        lines.push_back(Json{{"product_id", product["id"]}, {"quantity", quantity}, {"unit_price", price}, {"total", total}});
    }
    if (lines.empty())
        throw UserError("purchase_items_unmatched", context.say("No valid items remained after matching.", "لم يتبق أي بند صالح بعد المطابقة."),
                        "No valid items remained after matching.");

    // The store keeps total = lines + tax; a declared total above that is tax the lines did not show.
    lines_total = round_money(lines_total);
    double tax = round_money(amount(analysis.value("tax_amount", Json(0))));
    double declared = round_money(amount(analysis.value("total", Json(0))));
    // Lines of 100 with no tax and a declared total of 115 give tax 15. Lines of 100 with tax 15
    // and a declared 110 keep their tax, and the purchase is booked at 115.
    if (declared > lines_total + tax) tax = round_money(declared - lines_total);
    double total = round_money(lines_total + tax);

    const bool ar = context.settings.arabic();
    std::string number = text(analysis.value("invoice_number", Json(""))), date = text(analysis.value("invoice_date", Json("")));
    // The document's number and date travel inside the notes, as the purchase call below has no
    // separate entries for them. A dash marks a value that was not read.
    std::string notes = std::string(ar ? "مستورد عبر الذكاء الصناعي من صورة" : "Imported by AI from image") + " | " +
                        (ar ? "رقم المستند" : "Doc no") + ": " + (number.empty() ? "-" : number) + " | " + (ar ? "التاريخ" : "Date") +
                        ": " + (date.empty() ? "-" : date);
    std::string document_notes = text(analysis.value("notes", Json("")));
    if (!document_notes.empty()) notes += " | " + document_notes;
    std::string currency = ascii_upper(text(analysis.value("currency_code", Json(""))));
    if (currency.empty()) currency = context.settings.currency;

    // Nothing is recorded as paid, so the whole total is booked on credit.
    Json created = context.call("create_purchase", Json{{"branch_id", booking.branch_id},
                                                        {"user_id", opt_json(context.user.document_user_id())},
                                                        {"supplier_id", supplier_id},
                                                        {"items", lines},
                                                        {"total", total},
                                                        {"paid_amount", 0},
                                                        {"payment_method", "credit"},
                                                        {"tax_amount", tax},
                                                        {"notes", notes},
                                                        {"currency_code", currency},
                                                        {"exchange_rate", 1.0},
                                                        {"is_posted", true}});
    // A list answer carries the purchase id as its first element; any other answer is taken as the
    // id itself.
    Json purchase_id = created.is_array() && !created.empty() ? created[0] : created;
    return Json{{"ok", true},
                {"purchase_id", purchase_id},
                {"supplier_id", supplier_id},
                {"supplier_name", supplier_name},
                {"created_products", created_products},
                {"matched_products", matched_products},
                {"warnings", warnings},
                {"items_count", lines.size()},
                {"total", total},
                {"tax_amount", tax}};
}

// Decides by the file name's ending alone, ignoring case, and does not open the file: "PHOTO.PNG"
// gives image/png.
std::string image_mime_type(const std::string& path) {
    std::string lower = ascii_lower(path);
    auto ends = [&](const char* suffix) {
        std::string s(suffix);
        // The length test must come first: for a path shorter than the suffix the unsigned
        // subtraction would wrap to a huge position and compare would throw.
        return lower.size() >= s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0;
    };
    if (ends(".png")) return "image/png";
    if (ends(".webp")) return "image/webp";
    if (ends(".bmp")) return "image/bmp";
    if (ends(".gif")) return "image/gif";
    return "image/jpeg";
}

}  // namespace orvessa::ai
