// The category, product and supplier finders.
#include "ai/finders.hpp"

#include <nlohmann/json.hpp>

#include "ai/action_context.hpp"
#include "ai/assistant_text.hpp"
#include "store/core/row_values.hpp"
#include "store/core/text.hpp"

namespace orvessa::ai {

namespace {


// Turns the names in a request into store rows by querying through ActionContext::call and
// choosing among the rows that come back. Product and supplier lookups hand their rows to
// best_name_match, while the category lookup compares lower-cased names itself. A product search
// runs from exact lookups to ever wider lists, each wider step running only when the one before
// gave nothing.
bool found(const Json& row) { return row.is_object() && !row.empty(); }

}  // namespace

Json best_name_match(const Json& rows, const std::string& name, bool exact_first) {
    const std::string needle = normalize_lookup(name);
    if (needle.empty()) return nullptr;
    // Containment takes the first row that fits, so for "tea" a row "green tea" listed earlier
    // would beat "tea" itself; this pass prevents that.
    if (exact_first)
        for (const Json& row : rows)
            if (normalize_lookup(text_of(row, "name")) == needle) return row;
    for (const Json& row : rows) {
        std::string candidate = normalize_lookup(text_of(row, "name"));
        // An empty candidate must be skipped: find("") succeeds at position 0, so a nameless row
        // would match every needle.
        if (!candidate.empty() && (candidate.find(needle) != std::string::npos || needle.find(candidate) != std::string::npos))
            return row;
    }
    Json best = nullptr;
    double best_score = 0;
    for (const Json& row : rows) {
        double score = similarity(normalize_lookup(text_of(row, "name")), needle);
        // The strict comparison keeps the earliest row among equal scores.
        if (score > best_score) {
            best_score = score;
            best = row;
        }
    }
    return best_score >= kNameSimilarity ? best : Json(nullptr);
}

int64_t find_category_id(const ActionContext& context, const std::string& name) {
    const std::string needle = ascii_lower(trim_text(name));
    if (needle.empty()) return 1;
    Json categories = rows_of(context.call("get_all_categories"));
    for (const Json& row : categories)
        if (ascii_lower(trim_text(text_of(row, "name"))) == needle) return json_id(row["id"]).value_or(1);
    for (const Json& row : categories)
        if (ascii_lower(trim_text(text_of(row, "name"))).find(needle) != std::string::npos) return json_id(row["id"]).value_or(1);
    return 1;
}

Json find_product(const ActionContext& context, const std::string& raw_reference) {
    const std::string reference = trim_text(raw_reference);
    if (reference.empty()) return nullptr;
    // A failed barcode lookup counts as no match, so the search goes on to the name steps.
    auto by_barcode = [&](const std::string& code) -> Json {
        try {
            Json row = context.call("get_product_by_barcode", Json{{"barcode", code}});
            return found(row) ? row : Json(nullptr);
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    if (Json row = by_barcode(reference); found(row)) return row;
    // "00123" is retried as "123" and "000" as "0"; a lone "0" has nothing to strip.
    if (reference.size() > 1 && reference[0] == '0') {
        size_t first = reference.find_first_not_of('0');
        if (Json row = by_barcode(first == std::string::npos ? "0" : reference.substr(first)); found(row)) return row;
    }
    if (Json row = context.call("get_product_by_name", Json{{"name", reference}}); found(row)) return row;
    Json rows = rows_of(context.call("get_all_products", Json{{"search_text", reference}, {"limit", 40}}));
    // Only the query shrinks to the first word; the rows are still ranked against the full
    // reference.
    if (rows.empty() && reference.find(' ') != std::string::npos)
        rows = rows_of(context.call("get_all_products", Json{{"search_text", reference.substr(0, reference.find(' '))}, {"limit", 40}}));
    if (rows.empty()) {
        // The store's search is literal; a spelling variant ("قهوه" for "قهوة") is caught on the whole list.
        rows = rows_of(context.call("get_all_products", Json{{"limit", 400}}));
    }
    return best_name_match(rows, reference, false);
}

Json find_supplier(const ActionContext& context, const std::string& name) {
    if (trim_text(name).empty()) return nullptr;
    Json rows;
    try {
        rows = rows_of(context.call("get_suppliers_for_list", Json{{"search_text", name}, {"limit", 30}}));
        // An empty result and an exception both lead to the full list; a failure of the call in
        // the handler reaches the caller.
        if (rows.empty()) rows = rows_of(context.call("get_all_suppliers"));
    } catch (const std::exception&) {
        rows = rows_of(context.call("get_all_suppliers"));
    }
    return best_name_match(rows, name, true);
}

}  // namespace orvessa::ai
