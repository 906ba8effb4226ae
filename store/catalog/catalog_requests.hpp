// Requests several catalog operations take, each parameter list declared once.
#pragma once
#include "store/catalog/catalog_support.hpp"
#include "store/core/typed_request.hpp"

namespace orvessa::commerce {

// A product as the caller named it, bound into the query as sent.
struct ProductRef {
    Json product_id;
    static auto fields() { return std::tuple{field("product_id", &ProductRef::product_id)}; }
};

struct ProductId {
    int64_t product_id = 0;
    static auto fields() { return std::tuple{field("product_id", &ProductId::product_id)}; }
};

// A product at a branch: the first branch when none, or no valid one, is named.
struct ProductAtBranch {
    int64_t product_id = 0;
    int64_t branch_id = 1;
    static auto fields() {
        return std::tuple{field("product_id", &ProductAtBranch::product_id),
                          parsed("branch_id", &ProductAtBranch::branch_id, branch_or_first, 1)};
    }
};

// A product and, optionally, one of its sizes.
struct ProductSize {
    Json product_id;
    Json size_id;
    static auto fields() {
        return std::tuple{field("product_id", &ProductSize::product_id), field("size_id", &ProductSize::size_id, nullptr)};
    }
};

}  // namespace orvessa::commerce
