// The till's product cache and its indexes. A load builds a new cache with all its indexes aside and the
// screen then swaps it in whole, so a reader never sees half of an old set and half of a new one.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/catalog/pos_products.hpp"

namespace orvessa::ui::pos {

class ProductCache {
public:
    explicit ProductCache(std::vector<PosProduct> products);

    const std::vector<PosProduct>& products() const { return m_products; }
    size_t size() const { return m_products.size(); }
    const PosProduct* by_id(int64_t id) const;
    // By trimmed barcode, then the same code without leading zeros.
    const PosProduct* by_barcode(const std::string& code) const;
    // Lower-cased trimmed barcode (or without leading zeros) to an id.
    std::optional<int64_t> exact_barcode(const std::string& lowered) const;
    const std::string& lower_name(size_t index) const { return m_lower_names[index]; }
    const std::string& lower_barcode(size_t index) const { return m_lower_barcodes[index]; }
    size_t index_of(const PosProduct* product) const { return static_cast<size_t>(product - m_products.data()); }
    // Ids whose name has a token starting with `prefix` (1 to 4 characters of any script); null when none.
    const std::vector<int64_t>* ids_with_prefix(const std::string& prefix) const;

private:
    std::vector<PosProduct> m_products;
    std::unordered_map<int64_t, size_t> m_by_id;
    std::unordered_map<std::string, size_t> m_by_barcode;
    std::unordered_map<std::string, int64_t> m_exact_barcode;
    std::vector<std::string> m_lower_names;
    std::vector<std::string> m_lower_barcodes;
    std::unordered_map<std::string, std::vector<int64_t>> m_prefixes;
};

using ProductList = std::vector<const PosProduct*>;

// The category filter of the grid: nothing selected = all, "pinned", or a category id.
struct CategorySelection {
    enum Kind { All, Pinned, Category } kind = All;
    int64_t category_id = 0;
    std::string key() const;
};
ProductList filter_by_category(const ProductCache& cache, const CategorySelection& selection);

// Products whose name or barcode equals the text first, then the others that contain it, in cache order.
ProductList plain_search(const ProductCache& cache, const ProductList& list, const std::string& text,
                         bool* exact_found = nullptr);

// The search of large caches: through the exact barcode index and the name-prefix index, with a bounded
// cache of recent results (120 queries of up to 200 ids each; emptied when the cache is replaced).
class IndexedSearch {
public:
    ProductList search(const ProductCache& cache, const ProductList& list, const std::string& text,
                       const std::string& category_key);
    void clear() { m_results.clear(); }
    size_t cached_queries() const { return m_results.size(); }

private:
    std::map<std::tuple<std::string, std::string, size_t>, std::vector<int64_t>> m_results;
};

// Lower-case for the search indexes: ASCII and other scripts (through Qt's Unicode tables).
std::string lower_text(const std::string& text);

}  // namespace orvessa::ui::pos
