// The till's add pipeline: from a product record (or id) to a line of the shown cart. It resolves the
// product, asks through a dialog for what the product needs (dimensions, variant, weight, open price, serial,
// or an alternative when it is out of stock), prices it for the cart's customer and currency with its
// promotion, and merges it into an equal line or appends it.
#pragma once
#include <nlohmann/json.hpp>

#include "store/core/json.hpp"
#include "ui/pos/add_request.hpp"

namespace orvessa::ui::pos {

class PosScreen;

class AddPipeline {
public:
    explicit AddPipeline(PosScreen& till) : m_till(till) {}

    // Returns true when a line was added or merged; false when a dialog took over or nothing was added.
    bool add_to_cart(AddRequest request);

private:
    Json resolve_product(const Json& product_or_id);
    double unit_price_for(const Json& record, const AddRequest& request) const;
    void merge_or_append(const Json& record, const AddRequest& request);
    void open_alternatives(const Json& alternatives, AddRequest request);
    void open_variants(const Json& record, const Json& variants, AddRequest request);
    void open_serials(const Json& record, AddRequest request);
    void open_weight(const Json& record, AddRequest request);
    void open_price(const Json& record, AddRequest request);
    void open_dimensions(const Json& record, AddRequest request);

    PosScreen& m_till;
};

}  // namespace orvessa::ui::pos
