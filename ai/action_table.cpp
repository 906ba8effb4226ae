// The action table of the assistant.
#include "ai/action_table.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "store/core/text.hpp"

namespace orvessa::ai {

// Holds the fixed list of actions with their argument text and permission, and answers questions
// about a request from it. A request from the model is first reduced to a clean name and an
// argument object by request_action and request_args; the lookups compare names exactly, so they
// depend on that lower-casing and trimming. local_confidence scores how complete the arguments
// are, and the two predicates at the end sort actions by the review they need. The table is built
// on the first call and shared by later ones.
const std::vector<ActionInfo>& action_table() {
    static const std::vector<ActionInfo> table = {
        {"add_category", "name", "products_add"},
        {"add_product", "name, barcode, sell_price, cost_price, stock_qty, unit, category_name, is_service", "products_add"},
        {"update_stock", "product_name_or_barcode, quantity_change, reason", "inventory_adjust"},
        {"customer_account", "customer_name", "customers_view"},
        {"sales_summary", "", "reports_view"},
        {"undo_last_action", "", "manager_approve_risky_actions"},
        {"reorder_brain", "days, target_cover_days, limit", "reports_view"},
        {"dynamic_pricing", "days, limit, apply_top_n", "reports_view"},
        {"fraud_guard", "days, limit", "reports_view"},
        {"cashflow_90d", "days_ahead, history_days, priority_limit", "reports_view"},
        {"period_close_ai", "days, auto_reconcile", "reports_view"},
        {"kitchen_optimizer", "limit", "reports_view"},
        {"gift_cards", "limit", "gift_cards_manage"},
        {"explain_business_health", "days", "accounting_ai_view"},
        {"banks_ai", "limit", "banks_manage"},
        {"bank_reconciliation_ai", "limit", "bank_reconciliation_manage"},
        {"vouchers_ai", "limit", "reports_view"},
        {"project_profitability_ai", "limit", "reports_view"},
        {"stock_anomalies_ai", "limit", "reports_view"},
        {"aging_ai", "limit", "reports_view"},
        {"multi_step", "steps", ""},
        {"explain_only", "", ""},
        {"import_purchase_document", "analysis, branch_id", "inventory_adjust"},
    };
    return table;
}

// An empty result covers both an unknown name and a known action without a permission, so it can't
// be used to tell whether an action exists.
std::string action_permission(std::string_view action) {
    for (const ActionInfo& info : action_table())
        if (action == info.name) return info.permission;
    return {};
}

namespace {

// Missing, null and blank text count as not given. Other values count even when they are 0, false
// or an empty list.
bool given(const Json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end() || it->is_null()) return false;
    if (it->is_string()) return !trim_text(it->get<std::string>()).empty();
    return true;
}

double number_arg(const Json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end()) return 0;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) {
        try {
            // std::stod reads a leading number and ignores the rest, so "12 pcs" gives 12, while
            // text without a number throws and gives 0.
            return std::stod(it->get<std::string>());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

}  // namespace

// Starts from a base per action and adds a bonus for each useful argument found. A name that
// matches no branch keeps the initial 0.65.
double local_confidence(std::string_view action, const Json& raw_args) {
    const Json args = raw_args.is_object() ? raw_args : Json::object();
    double estimate = 0.65;
    if (action == "add_category") {
        estimate = 0.65 + (given(args, "name") ? 0.25 : 0);
    } else if (action == "add_product") {
        // Name and sell price earn their 0.2 only together. With a barcode and stock_qty the sum
        // is 0.55 + 0.2 + 0.1 + 0.1 = 0.95; stock_qty needs only to be present, so a quantity of 0
        // counts.
        estimate = 0.55 + (given(args, "name") && given(args, "sell_price") ? 0.2 : 0) + (given(args, "barcode") ? 0.1 : 0) +
                   (args.contains("stock_qty") ? 0.1 : 0);
    } else if (action == "update_stock") {
        // A change of zero, or one that can't be read as a number, earns nothing: a named product
        // alone gives 0.75, and a real quantity brings it to 0.95.
        estimate = 0.55 + (given(args, "product_name_or_barcode") ? 0.2 : 0) + (number_arg(args, "quantity_change") != 0 ? 0.2 : 0);
    } else if (action == "import_purchase_document") {
        const Json analysis = args.value("analysis", Json::object());
        const Json& source = analysis.is_object() ? analysis : args;
        estimate = 0.6 + (given(source, "supplier_name") ? 0.2 : 0) + (given(source, "items") ? 0.15 : 0);
    } else if (action == "customer_account" || action == "sales_summary" || action == "undo_last_action") {
        estimate = 0.9;
    } else if (action == "multi_step") {
        estimate = 0.75;
    } else if (action == "explain_only") {
        estimate = 0.65;
    } else if (!action_permission(action).empty()) {
        // Reached by actions not named above that have a permission in the table, so a new
        // analysis added there gets this score without a branch of its own.
        estimate = 0.85;  // the analyses
    }
    // The highest sum above is 0.95; the cap keeps later bonuses from reaching certainty.
    return std::min(estimate, 0.99);
}

std::string request_action(const Json& request) {
    if (!request.is_object()) return "explain_only";
    auto it = request.find("action");
    if (it == request.end() || !it->is_string()) return "explain_only";
    // " Add_Product " becomes "add_product", the form the table and the handlers compare against.
    std::string action = ascii_lower(trim_text(it->get<std::string>()));
    return action.empty() ? "explain_only" : action;
}

Json request_args(const Json& request) {
    if (!request.is_object()) return Json::object();
    auto it = request.find("args");
    return it != request.end() && it->is_object() ? *it : Json::object();
}

bool is_catalog_change(std::string_view action) {
    return action == "add_category" || action == "add_product" || action == "update_stock";
}

// Covers the three catalog changes and adds actions that is_catalog_change leaves out, such as
// document imports and pricing.
bool may_need_manager_approval(std::string_view action) {
    static const char* const kGuarded[] = {"add_category", "add_product", "update_stock", "dynamic_pricing",
                                           "period_close_ai", "gift_cards", "import_purchase_document"};
    return std::any_of(std::begin(kGuarded), std::end(kGuarded), [&](const char* name) { return action == name; });
}

}  // namespace orvessa::ai
