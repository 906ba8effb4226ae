// The actions that change the catalog and the stock, the purchase document import, and undo.
#include <cmath>
#include <nlohmann/json.hpp>

#include "ai/action_context.hpp"
#include "ai/action_journal.hpp"
#include "ai/actions.hpp"
#include "ai/assistant_text.hpp"
#include "ai/finders.hpp"
#include "ai/purchase_documents.hpp"
#include "store/core/errors.hpp"
#include "store/core/log.hpp"
#include "store/core/row_values.hpp"
#include "store/core/text.hpp"

namespace orvessa::ai {

namespace {

// Carries out the assistant's changes to categories, products, stock and purchases, and takes some
// of them back. run_catalog_action picks the action by name; the action reads its loosely typed
// arguments, looks up existing rows, writes through context.call and returns an action_result.
// Input that cannot be used is thrown as a UserError before the write. Stock changes and new
// products are also entered in the history, whose stored result is what undo_history_entry later
// works from, so the keys written there and read there must agree.
UserError missing(const ActionContext& context, const char* code, const std::string& en, const std::string& ar) {
    return UserError(code, context.say(en, ar), en);
}

// The assistant's own record beside the store's; a failure to write it never fails the action.
void audit(const ActionContext& context, const char* table, const Json& record_id, std::string_view action, const Json& args) {
    // The action has already changed the store when this runs. Letting the exception out would
    // report a finished action as failed and invite the user to repeat it.
    try {
        // The user ID is null here when there is no document user, whereas the history calls in
        // this file pass 0 for the same case.
        context.call("log_audit", Json{{"user_id", opt_json(context.user.document_user_id())},
                                       {"action", "GEMINI_EXECUTE"},
                                       {"table_name", table},
                                       {"record_id", record_id},
                                       {"old_values", nullptr},
                                       {"new_values", Json{{"action", std::string(action)}, {"args", args}}},
                                       {"description", "Gemini execute " + std::string(action)}});
    } catch (const std::exception& error) {
        log::debug("GEMINI_AUDIT_WARN", error.what());
    }
}

// Arguments may hold a boolean, a number or text for the same flag, so all three forms are read.
// Text outside the four listed words means not a service.
bool service_flag(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    std::string text = ascii_lower(trim_text(json_text(value)));
    return text == "1" || text == "true" || text == "yes" || text == "service";
}

// Reduces the lookup results that mean "nothing found", such as an empty object, to null, so
// add_product needs a single test.
Json found_or_null(const Json& row) { return row.is_object() && !row.empty() ? row : Json(nullptr); }

Json add_category(const ActionContext& context, const Json& args) {
    std::string name = trim_text(arg_text(args, "name"));
    if (name.empty())
        throw missing(context, "category_name_required", "Category name is required.", "اسم الصنف/التصنيف مطلوب.");
    int64_t existing = find_category_id(context, name);
    // An ID of 1 is taken here as no match and leads on to the insert. Any other ID ends the
    // action as a success without a write, so repeating the command does not create a second
    // category.
    if (existing != 1)
        return action_result(true, context.say("Category already exists (ID: " + std::to_string(existing) + ").",
                                               "التصنيف موجود مسبقاً (رقم: " + std::to_string(existing) + ")."),
                             Json{{"category_id", existing}});
    Json created = context.call("add_category", Json{{"name", name}});
    // The new ID is accepted either inside an object or as the bare answer.
    Json id = created.is_object() && created.contains("id") ? created["id"] : created;
    audit(context, "categories", id, "add_category", args);
    return action_result(true, context.say("Category added successfully (ID: " + json_text(id) + ").",
                                           "تمت إضافة التصنيف بنجاح (رقم: " + json_text(id) + ")."),
                         Json{{"category_id", id}});
}

// Creates a product or, when the barcode or the name is already known, updates that product. The
// defaults for price, unit and category are worked out first because both paths send them.
Json add_product(const ActionContext& context, const Json& args) {
    std::string name = trim_text(arg_text(args, "name"));
    if (name.empty()) throw missing(context, "product_name_required", "Product name is required.", "اسم المنتج مطلوب.");
    std::string barcode = trim_text(arg_text(args, "barcode"));
    double cost = arg_number(args, "cost_price");
    double sell = arg_number(args, "sell_price");
    // The selling price sent to the store is above zero: a cost of 8 without a selling price gives
    // 8, and with neither it becomes 1.0.
    if (sell <= 0) sell = cost > 0 ? cost : 1.0;
    std::string unit = trim_text(arg_text(args, "unit"));
    if (unit.empty()) unit = context.say("Piece", "قطعة");
    int is_service = service_flag(args.value("is_service", Json(0))) ? 1 : 0;
    int64_t category_id = find_category_id(context, arg_text(args, "category_name"));

    // The barcode is tried before the name, so when the two point to different products the one
    // with the barcode is updated.
    Json existing = barcode.empty() ? Json(nullptr) : found_or_null(context.call("get_product_by_barcode", Json{{"barcode", barcode}}));
    if (existing.is_null()) existing = found_or_null(context.call("get_product_by_name", Json{{"name", name}}));
    if (!existing.is_null()) {
        Json id = existing["id"];
        Json change = {{"product_id", id}, {"name", name},       {"sell_price", sell},  {"cost_price", cost},
                       {"unit", unit},     {"category_id", category_id}, {"is_service", is_service}};
        // Barcode and stock are sent only when the command gave them. Sending them regardless
        // would replace the stored barcode with a blank, or the stock with a default.
        if (!barcode.empty()) change["barcode"] = barcode;
        if (args.contains("stock_qty") && !args["stock_qty"].is_null()) change["stock_qty"] = arg_number(args, "stock_qty");
        context.call("update_product", change);
        // This path returns without a history entry. Undoing an add_product entry deactivates the
        // product, which must not happen to one that existed before the command.
        return action_result(true, context.say("Existing product recognized and updated successfully (ID: " + json_text(id) + ").",
                                               "تم التعرف على منتج موجود وتحديثه بنجاح (رقم: " + json_text(id) + ")."),
                             Json{{"product_id", id}});
    }
    // A missing barcode is sent as null and not as empty text, which keeps "no barcode" distinct
    // from a barcode value.
    Json id = context.call("add_product", Json{{"name", name},
                                               {"barcode", barcode.empty() ? Json(nullptr) : Json(barcode)},
                                               {"category_id", category_id},
                                               {"unit", unit},
                                               {"cost_price", cost},
                                               {"sell_price", sell},
                                               {"stock_qty", arg_number(args, "stock_qty")},
                                               {"is_service", is_service},
                                               {"user_id", opt_json(context.user.document_user_id())}});
    Json result = action_result(true, context.say("Product added successfully (ID: " + json_text(id) + ").",
                                                  "تمت إضافة المنتج بنجاح (رقم: " + json_text(id) + ")."),
                                Json{{"product_id", id}});
    // The product_id in the stored result is what undo_history_entry needs to find the product
    // again. The returned action_id names this entry for the caller.
    result["action_id"] = append_history(context.store, "add_product", args, Json{{"product_id", id}}, true,
                                         context.user.document_user_id().value_or(0));
    audit(context, "products", id, "add_product", args);
    return result;
}

// The store answers false when the product is gone (and refuses a change below zero with its own message).
void move_stock(const ActionContext& context, const Json& product_id, double change, const char* movement,
                const std::string& notes) {
    // Shared by update_stock and its undo; the movement type tells the two apart in the store's
    // records. A positive change adds stock and a negative one removes it. The branch is fixed to
    // 1.
    Json moved = context.call("update_stock", Json{{"product_id", product_id},
                                      {"quantity_change", change},
                                      {"movement_type", movement},
                                      {"reference_type", "gemini_assistant"},
                                      {"reference_id", 0},
                                      {"user_id", opt_json(context.user.document_user_id())},
                                      {"branch_id", 1},
                                      {"notes", notes}});
    // Just an explicit false counts as a refusal; an answer of another type passes as success.
    // Throwing here keeps the callers from recording a change that did not happen.
    if (moved.is_boolean() && !moved.get<bool>())
        throw UserError("stock_update_refused", context.say("The product of this stock change no longer exists.",
                                                            "منتج تغيير المخزون هذا لم يعد موجوداً."),
                        "The product of this stock change no longer exists.");
}

Json update_stock(const ActionContext& context, const Json& args) {
    Json product = find_product(context, arg_text(args, "product_name_or_barcode"));
    if (product.is_null())
        throw missing(context, "product_not_found", "Could not find product for stock update.", "تعذر العثور على المنتج لتحديث المخزون.");
    double change = arg_number(args, "quantity_change");
    // Rejects zero and amounts too small to matter, in either direction: 0.00005 is refused, -3
    // goes through. Unreadable text arrives here as 0 and is refused as well.
    if (std::fabs(change) < 0.0001)
        throw missing(context, "invalid_quantity_change", "Invalid quantity change.", "قيمة تغيير الكمية غير صالحة.");
    std::string reason = trim_text(arg_text(args, "reason"));
    if (reason.empty()) reason = context.say("Updated by Gemini assistant", "تحديث من مساعد Gemini");
    // The stock moves before anything is recorded. If move_stock throws, no history entry exists
    // that a later undo could reverse.
    move_stock(context, product["id"], change, "ai_adjustment", reason);
    // The record keeps the product ID and the parsed number, not the user's wording, so undo does
    // not have to search by name again and hit another product.
    Json record = {{"product_id", product["id"]}, {"quantity_change", change}};
    Json result = action_result(true, context.say("Stock updated successfully.", "تم تحديث المخزون بنجاح."), record);
    result["action_id"] = append_history(context.store, "update_stock", args, record, true, context.user.document_user_id().value_or(0));
    audit(context, "inventory_movements", product["id"], "update_stock", args);
    return result;
}

Json import_purchase_document(const ActionContext& context, const Json& args) {
    Json analysis = args.value("analysis", Json());
    // The analysis must arrive ready-made in the arguments; an absent, empty or non-object one
    // stops the import before anything is booked.
    if (!analysis.is_object() || analysis.empty())
        throw missing(context, "analysis_missing", "Document analysis is missing.", "تحليل المستند غير موجود.");
    PurchaseBooking booking;
    // A branch that is absent or cannot be read as an ID becomes branch 1.
    booking.branch_id = json_id(args.value("branch_id", Json(1))).value_or(1);
    Json applied = book_purchase_analysis(context, analysis, booking);
    Json record = {{"purchase_id", applied["purchase_id"]},
                   {"supplier_name", applied["supplier_name"]},
                   {"invoice_number", analysis.value("invoice_number", Json(""))},
                   {"items_count", applied["items_count"]}};
    // The history gets the branch and a short summary, not the whole analysis. The flag is false
    // here, where add_product and update_stock pass true, in keeping with undo_history_entry,
    // which has no case for purchases.
    append_history(context.store, "import_purchase_document", Json{{"branch_id", booking.branch_id}}, record, false,
                   context.user.document_user_id().value_or(0));
    std::string id = json_text(applied["purchase_id"]), count = json_text(applied["items_count"]);
    return action_result(true, context.say("Purchase #" + id + " was created with " + count + " items.",
                                           "تم إنشاء المشتريات رقم " + id + " بعدد " + count + " بنود."),
                         applied);
}

Json undo_last_action(const ActionContext& context) {
    Json entries = read_history(context.store);
    // Walks the history from its end and takes the first entry that can be reversed and has not
    // been undone yet. Repeating the command therefore steps further back, one entry each time.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        if (entry->is_object() && entry->value("reversible", false) && !entry->value("undone", false))
            return undo_history_entry(context, *entry);
    // Having nothing to undo is an ordinary negative result, not an exception.
    return action_result(false, context.say("No reversible action found.", "لا توجد عملية قابلة للتراجع."));
}

}  // namespace

// Reads a number given as JSON or as text, so 12.5 and "12,5" are equal. The fallback covers a
// missing key, null, other types and non-finite numbers; unreadable text gives 0 instead, as
// parse_decimal does.
double arg_number(const Json& args, const char* key, double fallback) {
    if (!args.is_object() || !args.contains(key) || args[key].is_null()) return fallback;
    const Json& value = args[key];
    double number = value.is_number() ? value.get<double>() : value.is_string() ? parse_decimal(value.get<std::string>()) : fallback;
    return std::isfinite(number) ? number : fallback;
}

std::string arg_text(const Json& args, const char* key) {
    // A missing key reads as empty text, which lets the actions use one emptiness test for absent
    // and blank arguments.
    if (!args.is_object() || !args.contains(key)) return {};
    return json_text(args[key]);
}

Json undo_history_entry(const ActionContext& context, const Json& entry) {
    const std::string action = entry.value("action", "");
    const Json result = entry.value("result", Json::object());
    const std::string id = entry.value("action_id", "");
    if (action == "update_stock" && result.contains("product_id")) {
        // Posts the opposite movement and leaves the first one in place: a change of +5 is undone
        // by -5. If the store refuses, move_stock throws and the entry is not marked, so the undo
        // can be tried again.
        move_stock(context, result["product_id"], -arg_number(result, "quantity_change"), "ai_adjustment_undo",
                   "Undo Gemini action");
        mark_undone(context.store, id);
        return action_result(true, context.say("Last stock update has been undone.", "تم التراجع عن آخر تحديث للمخزون."));
    }
    if (action == "add_product" && result.contains("product_id")) {
        // The product is switched off and its row is kept. Marking follows the store call for the
        // same reason as above: a failed call must leave the entry open.
        context.call("update_product", Json{{"product_id", result["product_id"]}, {"is_active", 0}});
        mark_undone(context.store, id);
        return action_result(true, context.say("Last Gemini-created product was deactivated.",
                                               "تم تعطيل آخر منتج أنشأه مساعد Gemini."));
    }
    // Reached for other action types and for entries whose result lacks a product_id; nothing is
    // changed or marked.
    return action_result(false, context.say("This action type doesn't support automatic undo.",
                                            "هذا النوع من العمليات لا يدعم التراجع التلقائي."));
}

// An empty optional means the name is not one of these actions, which differs from an action that
// ran and returned a negative result.
std::optional<Json> run_catalog_action(const ActionContext& context, std::string_view action, const Json& args) {
    if (action == "add_category") return add_category(context, args);
    if (action == "add_product") return add_product(context, args);
    if (action == "update_stock") return update_stock(context, args);
    if (action == "import_purchase_document") return import_purchase_document(context, args);
    if (action == "undo_last_action") return undo_last_action(context);
    return std::nullopt;
}

}  // namespace orvessa::ai
