// The add pipeline: from a product record (or id) to a cart line, through the dialogs a product may need.
#include "ui/pos/add_pipeline.hpp"

#include <QtGlobal>

#include "store/catalog/catalog_support.hpp"
#include "store/core/log.hpp"
#include "store/core/store.hpp"
#include "store/pricing/pos_promotion_book.hpp"
#include "ui/pos/add_dialogs.hpp"
#include "ui/pos/cart_panel.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/pos/product_grid.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui::pos {

using commerce::as_text;
using commerce::row_number;

namespace {

// open_dimensions sets dimension_resolved on its copy of the record, which keeps the resubmitted
// request from being asked again. A missing or unknown mode means no dimensions.
bool has_dimensions(const Json& record) {
    std::string mode = as_text(record.value("dimension_mode", Json(nullptr)));
    return (mode == "length" || mode == "area" || mode == "volume") && !flag_of(record, "dimension_resolved");
}

// The stock the till knows for a record: the branch's when it carries one.
double known_stock(const Json& record) {
    // A branch figure of 0 still wins: branch 0 with stock_qty 5 counts as 0. Only a missing or
    // null branch figure falls back to stock_qty.
    if (record.contains("branch_stock_qty") && !record["branch_stock_qty"].is_null()) return row_number(record, "branch_stock_qty");
    return row_number(record, "stock_qty");
}

std::string input_text(const Json& product) { return product.is_object() ? as_text(product.value("id", Json(""))) : as_text(product); }

QString name_of(const Json& record) { return qs(as_text(record.value("name", Json("")))); }

}  // namespace

// A full record passes through untouched, which keeps the changes dialogs make to it, such as a
// serial or a longer name. An id is looked up in the grid's cache first and in the store only on a
// miss. Input that is neither a record nor an id gives null, which add_to_cart reports as not
// found.
Json AddPipeline::resolve_product(const Json& product_or_id) {
    if (product_or_id.is_object()) return product_or_id;
    std::optional<int64_t> id;
    if (product_or_id.is_number()) id = product_or_id.get<int64_t>();
    std::string text = as_text(product_or_id);
    // Only plain digits count as an id, so "12a", "-5" and " 7" are refused. A digit string too
    // long for the integer makes stoll throw, which add_to_cart catches and shows as a failed add.
    if (!id && !text.empty() && text.find_first_not_of("0123456789") == std::string::npos) id = std::stoll(text);
    if (!id) return nullptr;
    if (const ProductCache* cache = m_till.product_grid().cache())
        if (const PosProduct* cached = cache->by_id(*id)) return pos_product_to_json(*cached);
    WindowContext& context = m_till.context();
    return context.db->call(context.actor(), "get_product_by_id", Json::array({*id}), Json::object());
}

double AddPipeline::unit_price_for(const Json& record, const AddRequest& request) const {
    const Cart& cart = m_till.cart();
    double price = request.manual_price ? *request.manual_price : row_number(record, "sell_price");
    if (!request.manual_price && cart.customer.is_object()) {
        std::string type = cart.customer_type();
        // A customer price of 0 or less means none is set, and the sell price stays.
        if (type == "wholesale" && row_number(record, "wholesale_price") > 0) price = row_number(record, "wholesale_price");
        if (type == "distributor" && row_number(record, "distributor_price") > 0) price = row_number(record, "distributor_price");
    }
    double rate = m_till.exchange_rate();
    // The rate is base currency per unit of the cart's currency: a price of 100 at rate 4 becomes
    // 25. A rate of 0 or below leaves the price as it is.
    if (rate > 0 && rate != 1) price /= rate;
    return price;
}

// Works as a chain of questions. The first unanswered one opens its dialog and ends this call; the
// dialog's callback stores the answer in its copy of the request and calls again from the top.
// Answered checks then pass, so a product with variants that is also sold by weight takes three
// calls. A new question needs a mark in the request or record that shows it was answered, or it
// would be asked forever.
bool AddPipeline::add_to_cart(AddRequest request) {
    std::string input = input_text(request.product);
    try {
        Json record = resolve_product(request.product);
        if (!record.is_object()) {
            log::debug("POS_ADD_WARN", "product not found: " + input);
            return false;
        }
        // The dialogs resubmit this request, so from here on it carries the full record and the
        // next pass needs no lookup.
        request.product = record;
        int64_t id = static_cast<int64_t>(row_number(record, "id"));
        Store& store = *m_till.context().db;
        Actor actor = m_till.context().actor();

        // Asked before the weight, because the dimensions answer sets `weighted` and so settles
        // the weight question too.
        if (has_dimensions(record)) {
            open_dimensions(record, request);
            return false;
        }
        if (!request.variant_id) {
            // A record may already stand for one variant. Its id is then taken over and no choice
            // is offered.
            if (record.contains("variant_id") && !record["variant_id"].is_null()) {
                request.variant_id = static_cast<int64_t>(row_number(record, "variant_id"));
                std::string name = as_text(record.value("name", Json("")));
                // Takes the text after the last separator, three characters long: "Shirt - Blue -
                // L" gives "L". Without a separator the variant name stays unset.
                size_t split = name.rfind(" - ");
                if (!request.variant_name && split != std::string::npos) request.variant_name = name.substr(split + 3);
            } else {
                // Reached only when neither the request nor the record names a variant. An empty
                // answer means the product has none and the add goes on.
                Json variants = store.call(actor, "get_product_variants", Json::array({id}), Json::object());
                if (variants.is_array() && !variants.empty()) {
                    open_variants(record, variants, request);
                    return false;
                }
            }
        }
        if (flag_of(record, "is_weighted") && !request.weighted) {
            open_weight(record, request);
            return false;
        }
        if (flag_of(record, "has_open_price") && !request.manual_price) {
            open_price(record, request);
            return false;
        }
        // The chosen serial travels inside the record, where open_serials puts it; an empty text
        // counts as not chosen.
        if (flag_of(record, "has_serials") && as_text(record.value("serial_number", Json(nullptr))).empty()) {
            open_serials(record, request);
            return false;
        }
        // Being out of stock does not block the sale by itself. It only leads to the alternatives
        // dialog, and when there are none the product is added anyway.
        if (!flag_of(record, "is_service") && !request.confirmed && known_stock(record) <= 0) {
            Json alternatives;
            // Has its own handler so that a failed lookup counts as no alternatives, instead of
            // reaching the outer catch and ending the add.
            try {
                alternatives = store.call(actor, "get_product_alternatives", Json::array({id}), Json::object());
            } catch (const std::exception&) {
                alternatives = Json::array();  // none to offer
            }
            if (alternatives.is_array() && !alternatives.empty()) {
                open_alternatives(alternatives, request);
                return false;
            }
        }
        merge_or_append(record, request);
        // Saved only after the cart has changed, so the stored carts include this add.
        m_till.cart_panel().save_carts();
        show_snack(&m_till, "✅ " + name_of(record), SnackKind::Success);
        return true;
    } catch (const std::exception& error) {
        log::debug("ERR POS_ADD", std::string(error.what()) + " | PID: " + input);
        show_snack(&m_till, qs(std::string("فشل الإضافة: ") + error.what()), SnackKind::Failure);
        return false;
    }
}

// Builds the complete line first, because the merge key is made from its fields, and then either
// adds its quantity to an equal line or appends it.
void AddPipeline::merge_or_append(const Json& record, const AddRequest& request) {
    CartLine line;
    line.product_id = static_cast<int64_t>(row_number(record, "id"));
    std::string name = as_text(record.value("name", Json("")));
    line.variant_id = request.variant_id;
    line.variant_name = request.variant_name;
    // Tells whether the name already ends with the variant name: "Shirt - L" with "L" stays as it
    // is, while "Shirt" becomes "Shirt - L". The size test keeps the subtraction from wrapping
    // below zero, and an empty variant name counts as present, so no bare separator is added.
    bool name_has_variant = request.variant_name && name.size() >= request.variant_name->size() &&
                            name.compare(name.size() - request.variant_name->size(), std::string::npos, *request.variant_name) == 0;
    line.name = request.variant_name && !name_has_variant ? name + " - " + *request.variant_name : name;
    line.quantity = request.quantity;
    line.unit_price = unit_price_for(record, request);
    // Needs the finished unit price, so it comes after the customer price and the currency
    // conversion.
    PosPromotionChoice choice = m_till.promotions().choose(line.product_id, line.unit_price, m_till.exchange_rate());
    line.discount = choice.discount;
    line.promotion_name = choice.promotion ? choice.promotion->name : "";
    line.is_weighted = request.weighted;
    line.product = record;
    std::string serial = as_text(record.value("serial_number", Json(nullptr)));
    if (!serial.empty()) line.serial_number = serial;
    line.recompute_total();

    CartPanel& panel = m_till.cart_panel();
    Cart& shown = panel.cart();
    // A repeated scan joins the line of the same product, variant, serial and unit, also while that line is
    // shown inside a bundle row (a second line of the same product would split the pair).
    int existing = -1;
    // Weighed and hand-priced adds get a line of their own, since each has its own measured
    // quantity or typed price.
    if (!request.weighted && !request.manual_price) {
        std::string key = line.merge_key();
        for (size_t i = 0; i < shown.items.size(); ++i)
            if (!shown.items[i].is_weighted && shown.items[i].merge_key() == key) existing = static_cast<int>(i);
    }
    if (existing >= 0) {
        CartLine& kept = shown.items[static_cast<size_t>(existing)];
        // Only the quantity grows; the kept line holds on to its price, discount and promotion,
        // and the new line is dropped. The total is a stored field and has to be recomputed after
        // the change.
        kept.quantity += line.quantity;
        kept.recompute_total();
        panel.show_line_change(static_cast<size_t>(existing));
        return;
    }
    shown.items.push_back(std::move(line));
    panel.update_cart_ui(true);
}

// The callback changes its own copy of the request. It also holds `this`, so the pipeline must
// outlive the open dialog.
void AddPipeline::open_weight(const Json& record, AddRequest request) {
    open_weight_dialog(&m_till, name_of(record), [this, request](double kg) mutable {
        request.quantity = kg;
        // Answers the weight question on the next pass and keeps this line from merging with
        // others.
        request.weighted = true;
        add_to_cart(request);
    });
}

void AddPipeline::open_price(const Json& record, AddRequest request) {
    open_price_dialog(&m_till, name_of(record), qs(m_till.currency_symbol()), [this, request](double price) mutable {
        request.manual_price = price;
        add_to_cart(request);
    });
}

// The whole variant record is the choice's value, so both its id and its name can be read back
// when it is picked.
void AddPipeline::open_variants(const Json& record, const Json& variants, AddRequest request) {
    std::vector<Choice> choices;
    for (const Json& variant : variants)
        choices.push_back({qs(as_text(variant.value("variant_name", Json("")))), QString(), variant});
    QString title = key_text("choose_variants_for") + " " + name_of(record);
    open_choice_dialog(&m_till, "pos_variant_dialog", title, choices, [this, request](const Json& variant) mutable {
        request.variant_id = static_cast<int64_t>(row_number(variant, "id"));
        request.variant_name = as_text(variant.value("variant_name", Json("")));
        add_to_cart(request);
    });
}

void AddPipeline::open_serials(const Json& record, AddRequest request) {
    int64_t id = static_cast<int64_t>(row_number(record, "id"));
    WindowContext& context = m_till.context();
    Json serials = context.db->call(context.actor(), "get_available_serials", Json::array({id}), Json::object());
    QString name = name_of(record);
    // Without an available serial the add ends here with a message, as a line must not be made
    // without one.
    if (!serials.is_array() || serials.empty()) {
        show_snack(&m_till, key_text("serials_unavailable_for") + " " + name, SnackKind::Failure);
        return;
    }
    std::vector<Choice> choices;
    for (const Json& serial : serials) {
        // Entries may be records or bare values; both are reduced to the serial's text.
        std::string number = serial.is_object() ? as_text(serial.value("serial_number", Json(""))) : as_text(serial);
        choices.push_back({qs(number), QString(), number});
    }
    open_choice_dialog(&m_till, "pos_serial_dialog", key_text("select_serial_for") + " " + name, choices,
                       [this, record, request](const Json& serial) mutable {
                           // The request has no field for a serial, so it is written into a copy
                           // of the record, where add_to_cart and merge_or_append look for it.
                           Json copy = record;
                           copy["serial_number"] = serial;
                           request.product = copy;
                           add_to_cart(request);
                       });
}

void AddPipeline::open_alternatives(const Json& alternatives, AddRequest request) {
    WindowContext& context = m_till.context();
    std::vector<Choice> choices;
    for (const Json& alternative : alternatives) {
        // The entries are used only for their product id. The full record is fetched for the name
        // and stock shown and so that the pick can be added without another lookup; ids that yield
        // no record are skipped.
        Json product = context.db->call(context.actor(), "get_product_by_id",
                                        Json::array({alternative.value("alternative_product_id", Json(nullptr))}), Json::object());
        if (!product.is_object()) continue;
        QString stock = QString::number(row_number(product, "stock_qty"), 'f', 2);
        choices.push_back({name_of(product), pair_text("متوفر: ", "Stock: ") + stock, product});
    }
    // Must be set before either way of adding the original product. Otherwise add_to_cart would
    // find it out of stock and come back here again and again.
    request.confirmed = true;
    if (choices.empty()) {
        add_to_cart(request);
        return;
    }
    open_alternatives_dialog(
        &m_till, choices,
        [this, request](const Json& product) {
            // Starts a fresh request that keeps only the quantity, because the variant, price and
            // other answers belong to the original product. The substitute passes through the full
            // chain, including its own stock check.
            AddRequest other;
            other.product = product;
            other.quantity = request.quantity;
            add_to_cart(other);
        },
        [this, request] { add_to_cart(request); });
}

void AddPipeline::open_dimensions(const Json& record, AddRequest request) {
    // The requested quantity goes in as the multiplier and the computed quantity replaces it: 3
    // pieces of 2 by 1.5 come back as 9.
    open_dimensions_dialog(&m_till, record, request.quantity, [this, record, request](double quantity, const QString& suffix) mutable {
        Json copy = record;
        copy["dimension_resolved"] = 1;
        // The suffix is added to the captured original name, so the line's name shows the
        // measurements.
        copy["name"] = as_text(record.value("name", Json(""))) + utf8(suffix);
        request.product = copy;
        request.quantity = quantity;
        request.weighted = true;
        add_to_cart(request);
    });
}

}  // namespace orvessa::ui::pos
