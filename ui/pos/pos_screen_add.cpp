// The add pipeline: from a product record (or id) to a cart line, through the dialogs a product may need.
#include <QtGlobal>

#include "store/catalog/catalog_support.hpp"
#include "store/core/store.hpp"
#include "ui/pos/add_dialogs.hpp"
#include "ui/pos/cart_view.hpp"
#include "ui/pos/pos_screen.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/ui_text.hpp"
#include "store/core/log.hpp"

namespace orvessa::ui::pos {

using namespace pos;
using commerce::as_text;
using commerce::row_number;

namespace {

bool has_dimensions(const Json& record) {
    std::string mode = as_text(record.value("dimension_mode", Json(nullptr)));
    return (mode == "length" || mode == "area" || mode == "volume") && !flag_of(record, "dimension_resolved");
}

// The stock the till knows for a record: the branch's when it carries one.
double known_stock(const Json& record) {
    if (record.contains("branch_stock_qty") && !record["branch_stock_qty"].is_null()) return row_number(record, "branch_stock_qty");
    return row_number(record, "stock_qty");
}

std::string input_text(const Json& product) { return product.is_object() ? as_text(product.value("id", Json(""))) : as_text(product); }

}  // namespace

Json PosScreen::resolve_product(const Json& product_or_id) {
    if (product_or_id.is_object()) return product_or_id;
    std::optional<int64_t> id;
    if (product_or_id.is_number()) id = product_or_id.get<int64_t>();
    std::string text = as_text(product_or_id);
    if (!id && !text.empty() && text.find_first_not_of("0123456789") == std::string::npos) id = std::stoll(text);
    if (!id) return nullptr;
    if (m_cache)
        if (const PosProduct* cached = m_cache->by_id(*id)) return pos_product_to_json(*cached);
    return m_context.db->call(m_context.actor(), "get_product_by_id", Json::array({*id}), Json::object());
}

double PosScreen::unit_price_for(const Json& record, const AddRequest& request) const {
    double price = request.manual_price ? *request.manual_price : row_number(record, "sell_price");
    if (!request.manual_price && cart().customer.is_object()) {
        std::string type = cart().customer_type();
        if (type == "wholesale" && row_number(record, "wholesale_price") > 0) price = row_number(record, "wholesale_price");
        if (type == "distributor" && row_number(record, "distributor_price") > 0) price = row_number(record, "distributor_price");
    }
    if (m_rate > 0 && m_rate != 1) price /= m_rate;
    return price;
}

bool PosScreen::add_to_cart(AddRequest request) {
    std::string input = input_text(request.product);
    try {
        Json record = resolve_product(request.product);
        if (!record.is_object()) {
            log::debug("POS_ADD_WARN", "product not found: " + input);
            return false;
        }
        request.product = record;
        int64_t id = static_cast<int64_t>(row_number(record, "id"));
        Store& store = *m_context.db;
        Actor actor = m_context.actor();

        if (has_dimensions(record)) {
            open_dimensions(record, request);
            return false;
        }
        if (!request.variant_id) {
            if (record.contains("variant_id") && !record["variant_id"].is_null()) {
                request.variant_id = static_cast<int64_t>(row_number(record, "variant_id"));
                std::string name = as_text(record.value("name", Json("")));
                size_t split = name.rfind(" - ");
                if (!request.variant_name && split != std::string::npos) request.variant_name = name.substr(split + 3);
            } else {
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
        if (flag_of(record, "has_serials") && as_text(record.value("serial_number", Json(nullptr))).empty()) {
            open_serials(record, request);
            return false;
        }
        if (!flag_of(record, "is_service") && !request.confirmed && known_stock(record) <= 0) {
            Json alternatives;
            try {
                alternatives = store.call(actor, "get_product_alternatives", Json::array({id}), Json::object());
            } catch (const std::exception&) {
                alternatives = Json::array();  // none to offer
            }
            if (alternatives.is_array() && !alternatives.empty()) {
                open_alternatives(record, alternatives, request);
                return false;
            }
        }
        merge_or_append(record, request);
        save_carts();
        snack("✅ " + qs(as_text(record.value("name", Json("")))), static_cast<int>(SnackKind::Success));
        return true;
    } catch (const std::exception& error) {
        log::debug("ERR POS_ADD", std::string(error.what()) + " | PID: " + input);
        snack(qs(std::string("فشل الإضافة: ") + error.what()), static_cast<int>(SnackKind::Failure));
        return false;
    }
}

bool PosScreen::merge_or_append(const Json& record, const AddRequest& request) {
    CartLine line;
    line.product_id = static_cast<int64_t>(row_number(record, "id"));
    std::string name = as_text(record.value("name", Json("")));
    line.variant_id = request.variant_id;
    line.variant_name = request.variant_name;
    bool name_has_variant = request.variant_name && name.size() >= request.variant_name->size() &&
                            name.compare(name.size() - request.variant_name->size(), std::string::npos, *request.variant_name) == 0;
    line.name = request.variant_name && !name_has_variant ? name + " - " + *request.variant_name : name;
    line.quantity = request.quantity;
    line.unit_price = unit_price_for(record, request);
    PosPromotionChoice choice = m_promotions->choose(line.product_id, line.unit_price, m_rate);
    line.discount = choice.discount;
    line.promotion_name = choice.promotion ? choice.promotion->name : "";
    line.is_weighted = request.weighted;
    line.product = record;
    std::string serial = as_text(record.value("serial_number", Json(nullptr)));
    if (!serial.empty()) line.serial_number = serial;
    line.recompute_total();

    Cart& shown = cart();
    // A repeated scan joins the line of the same product, variant, serial and unit, also while that line is
    // shown inside a bundle row (a second line of the same product would split the pair).
    int existing = -1;
    if (!request.weighted && !request.manual_price) {
        std::string key = line.merge_key();
        for (size_t i = 0; i < shown.items.size(); ++i)
            if (!shown.items[i].is_weighted && shown.items[i].merge_key() == key) existing = static_cast<int>(i);
    }
    if (existing >= 0) {
        CartLine& kept = shown.items[static_cast<size_t>(existing)];
        kept.quantity += line.quantity;
        kept.recompute_total();
        if (!m_promotions->bundles().empty() || !m_cart_view->update_line(shown, static_cast<size_t>(existing), qs(m_symbol))) {
            update_cart_ui(true);
        } else {
            refresh_totals_only();
        }
        return true;
    }
    shown.items.push_back(std::move(line));
    update_cart_ui(true);
    return true;
}

void PosScreen::open_weight(const Json& record, AddRequest request) {
    open_weight_dialog(this, qs(as_text(record.value("name", Json("")))), [this, request](double kg) mutable {
        request.quantity = kg;
        request.weighted = true;
        add_to_cart(request);
    });
}

void PosScreen::open_price(const Json& record, AddRequest request) {
    open_price_dialog(this, qs(as_text(record.value("name", Json("")))), qs(m_symbol), [this, request](double price) mutable {
        request.manual_price = price;
        add_to_cart(request);
    });
}

void PosScreen::open_variants(const Json& record, const Json& variants, AddRequest request) {
    std::vector<Choice> choices;
    for (const Json& variant : variants)
        choices.push_back({qs(as_text(variant.value("variant_name", Json("")))), QString(), variant});
    QString title = key_text("choose_variants_for") + " " + qs(as_text(record.value("name", Json(""))));
    open_choice_dialog(this, "pos_variant_dialog", title, choices, [this, request](const Json& variant) mutable {
        request.variant_id = static_cast<int64_t>(row_number(variant, "id"));
        request.variant_name = as_text(variant.value("variant_name", Json("")));
        add_to_cart(request);
    });
}

void PosScreen::open_serials(const Json& record, AddRequest request) {
    int64_t id = static_cast<int64_t>(row_number(record, "id"));
    Json serials = m_context.db->call(m_context.actor(), "get_available_serials", Json::array({id}), Json::object());
    QString name = qs(as_text(record.value("name", Json(""))));
    if (!serials.is_array() || serials.empty()) {
        snack(key_text("serials_unavailable_for") + " " + name, static_cast<int>(SnackKind::Failure));
        return;
    }
    std::vector<Choice> choices;
    for (const Json& serial : serials) {
        std::string number = serial.is_object() ? as_text(serial.value("serial_number", Json(""))) : as_text(serial);
        choices.push_back({qs(number), QString(), number});
    }
    open_choice_dialog(this, "pos_serial_dialog", key_text("select_serial_for") + " " + name, choices,
                       [this, record, request](const Json& serial) mutable {
                           Json copy = record;
                           copy["serial_number"] = serial;
                           request.product = copy;
                           add_to_cart(request);
                       });
}

void PosScreen::open_alternatives(const Json& record, const Json& alternatives, AddRequest request) {
    std::vector<Choice> choices;
    for (const Json& alternative : alternatives) {
        Json product = m_context.db->call(m_context.actor(), "get_product_by_id",
                                          Json::array({alternative.value("alternative_product_id", Json(nullptr))}), Json::object());
        if (!product.is_object()) continue;
        QString stock = QString::number(row_number(product, "stock_qty"), 'f', 2);
        choices.push_back({qs(as_text(product.value("name", Json("")))), pair_text("متوفر: ", "Stock: ") + stock, product});
    }
    request.confirmed = true;
    if (choices.empty()) {
        add_to_cart(request);
        return;
    }
    open_alternatives_dialog(
        this, choices,
        [this, request](const Json& product) {
            AddRequest other;
            other.product = product;
            other.quantity = request.quantity;
            add_to_cart(other);
        },
        [this, request] { add_to_cart(request); });
    (void)record;
}

void PosScreen::open_dimensions(const Json& record, AddRequest request) {
    open_dimensions_dialog(this, record, request.quantity, [this, record, request](double quantity, const QString& suffix) mutable {
        Json copy = record;
        copy["dimension_resolved"] = 1;
        copy["name"] = as_text(record.value("name", Json(""))) + utf8(suffix);
        request.product = copy;
        request.quantity = quantity;
        request.weighted = true;
        add_to_cart(request);
    });
}

}  // namespace orvessa::ui::pos
