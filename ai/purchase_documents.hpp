// Purchase documents read from a photo: the model's extraction made consistent, and booked as a purchase.
#pragma once
#include <cstdint>
#include <string>

#include "store/core/json.hpp"

namespace orvessa::ai {

struct ActionContext;
struct AssistantSettings;

// The analysis with defaults filled in, items normalised (alternative field names, no negatives, missing
// totals or prices computed) and filtered, document sums completed, warnings added.
Json normalize_purchase_analysis(const Json& raw, const AssistantSettings& settings);
// Items as the booking reads them (the same normalisation and filter).
Json normalize_purchase_items(const Json& items, const AssistantSettings& settings);

struct PurchaseBooking {
    int64_t branch_id = 1;
    bool create_supplier = true;
    bool create_products = true;
};

// Finds or creates the supplier and products, then calls create_purchase on credit, posted. Throws with the
// user-facing text when nothing can be booked.
Json book_purchase_analysis(const ActionContext& context, const Json& analysis, const PurchaseBooking& booking);

// "image/jpeg" for .jpg, and so on; "image/jpeg" when unknown.
std::string image_mime_type(const std::string& path);

}  // namespace orvessa::ai
