// Indexes of the till's product cache and the two grid searches.
#include "ui/pos/product_cache.hpp"

#include <QString>
#include <algorithm>
#include <unordered_set>

#include "store/core/text.hpp"

namespace orvessa::ui::pos {
namespace {

// "00123" gives "123". A code of zeros alone gives "0" rather than an empty key, and an empty code
// stays empty.
std::string without_leading_zeros(const std::string& code) {
    size_t first = code.find_first_not_of('0');
    if (first == std::string::npos) return code.empty() ? code : "0";
    return code.substr(first);
}

// Each token of letters and digits (any script) gives its prefixes of 1 to 4 characters.
void add_prefixes(const QString& lowered, int64_t id, std::unordered_map<std::string, std::vector<int64_t>>& index) {
    int start = -1;
    auto finish = [&](int end) {
        for (int length = 1; length <= std::min(4, end - start); ++length) {
            std::vector<int64_t>& ids = index[lowered.mid(start, length).toStdString()];
            // Checking the last id is enough, since the constructor adds one product at a time and
            // its ids sit together. In "red rose" the second "r" finds this id already there and
            // adds nothing.
            if (ids.empty() || ids.back() != id) ids.push_back(id);
        }
    };
    // Runs one step past the end, so a token that reaches the end of the name is closed as well.
    for (int i = 0; i <= lowered.size(); ++i) {
        bool word = i < lowered.size() && lowered.at(i).isLetterOrNumber();
        if (word && start < 0) start = i;
        if (!word && start >= 0) {
            finish(i);
            start = -1;
        }
    }
}

bool contains(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

}  // namespace

std::string lower_text(const std::string& text) {
    bool ascii = std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; });
    if (ascii) return ascii_lower(text);
    return QString::fromStdString(text).toLower().toStdString();
}

// Builds every index in one pass. The maps hold positions or ids, so m_products must keep its
// order afterwards. emplace keeps the first entry for a key: when two products share an id or a
// barcode, lookups give the earlier one.
ProductCache::ProductCache(std::vector<PosProduct> products) : m_products(std::move(products)) {
    size_t count = m_products.size();
    m_by_id.reserve(count);
    // Twice the count, because a code with leading zeros takes two keys.
    m_by_barcode.reserve(count * 2);
    m_exact_barcode.reserve(count * 2);
    m_lower_names.reserve(count);
    m_lower_barcodes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const PosProduct& product = m_products[i];
        m_by_id.emplace(product.id, i);
        std::string code = trim_text(product.barcode);
        std::string lowered_code = lower_text(code);
        if (!code.empty()) {
            m_by_barcode.emplace(code, i);
            m_by_barcode.emplace(without_leading_zeros(code), i);
            m_exact_barcode.emplace(lowered_code, product.id);
            m_exact_barcode.emplace(without_leading_zeros(lowered_code), product.id);
        }
        QString name = QString::fromStdString(trim_text(product.name)).toLower();
        // Pushed for every product, with or without a barcode, so that position i in both
        // lower-case lists belongs to product i.
        m_lower_names.push_back(name.toStdString());
        m_lower_barcodes.push_back(lowered_code);
        add_prefixes(name, product.id, m_prefixes);
    }
}

const PosProduct* ProductCache::by_id(int64_t id) const {
    auto found = m_by_id.find(id);
    return found == m_by_id.end() ? nullptr : &m_products[found->second];
}

// The first try finds the code as stored. The second lets a stored "00123" be found by "0123",
// because both shorten to "123". Blank input gives null, and a returned pointer lives as long as
// this cache.
const PosProduct* ProductCache::by_barcode(const std::string& code) const {
    std::string trimmed = trim_text(code);
    if (trimmed.empty()) return nullptr;
    auto found = m_by_barcode.find(trimmed);
    if (found == m_by_barcode.end()) found = m_by_barcode.find(without_leading_zeros(trimmed));
    return found == m_by_barcode.end() ? nullptr : &m_products[found->second];
}

// The caller must lower-case and trim the code first, as IndexedSearch::search does; nothing is
// normalised here except the leading zeros.
std::optional<int64_t> ProductCache::exact_barcode(const std::string& lowered) const {
    auto found = m_exact_barcode.find(lowered);
    if (found == m_exact_barcode.end()) found = m_exact_barcode.find(without_leading_zeros(lowered));
    if (found == m_exact_barcode.end()) return std::nullopt;
    return found->second;
}

const std::vector<int64_t>* ProductCache::ids_with_prefix(const std::string& prefix) const {
    auto found = m_prefixes.find(prefix);
    return found == m_prefixes.end() ? nullptr : &found->second;
}

// Gives each choice its own text, such as "pinned" or "12". It is part of the key for remembered
// searches and also tells which chip is selected.
std::string CategorySelection::key() const {
    switch (kind) {
        case Pinned: return "pinned";
        case Category: return std::to_string(category_id);
        default: return "";
    }
}

// The result keeps cache order and points into the cache, so it must not outlive it.
ProductList filter_by_category(const ProductCache& cache, const CategorySelection& selection) {
    ProductList list;
    list.reserve(cache.size());
    for (const PosProduct& product : cache.products()) {
        if (selection.kind == CategorySelection::Pinned && !product.is_pinned) continue;
        if (selection.kind == CategorySelection::Category && product.category_id != selection.category_id) continue;
        list.push_back(&product);
    }
    return list;
}

// Scans the whole list. Every pointer in it must come from this cache, because index_of works by
// pointer distance from the first product.
ProductList plain_search(const ProductCache& cache, const ProductList& list, const std::string& text, bool* exact_found) {
    std::string wanted = lower_text(text);
    // Two lists let one pass put the exact matches first while both groups keep their order.
    ProductList exact, partial;
    for (const PosProduct* product : list) {
        size_t index = cache.index_of(product);
        const std::string& name = cache.lower_name(index);
        if (name == wanted || cache.lower_barcode(index) == wanted) {
            exact.push_back(product);
        } else if (contains(name, wanted) || contains(product->barcode, text)) {
            partial.push_back(product);
        }
    }
    if (exact_found) *exact_found = !exact.empty();
    exact.insert(exact.end(), partial.begin(), partial.end());
    return exact;
}

// Tries remembered results, then the exact barcode, then the name-prefix index, and scans the list
// only when the prefix is unknown. A blank query returns the list as it is.
ProductList IndexedSearch::search(const ProductCache& cache, const ProductList& list, const std::string& text,
                                  const std::string& category_key) {
    std::string query = lower_text(trim_text(text));
    if (query.empty()) return list;
    // The cache itself is not part of the key, so clear must be called whenever another cache
    // takes its place.
    auto key = std::make_tuple(query, category_key, list.size());
    auto remembered = m_results.find(key);
    // Results are remembered as ids and turned back into pointers here; an id the cache does not
    // know is dropped.
    auto records = [&](const std::vector<int64_t>& ids) {
        ProductList found;
        for (int64_t id : ids)
            if (const PosProduct* product = cache.by_id(id)) found.push_back(product);
        return found;
    };
    if (remembered != m_results.end()) return records(remembered->second);

    ProductList found;
    if (auto id = cache.exact_barcode(query)) {
        found = records({*id});  // the scanned product, even outside the selected category
    } else {
        QString as_text = QString::fromStdString(query);
        // Cuts by characters, not bytes, to match how the index was built. "red rose" looks up
        // "red " with its space, which no token contains, so it goes to the scan below.
        const std::vector<int64_t>* ids = cache.ids_with_prefix(as_text.left(4).toStdString());
        auto matches = [&](const PosProduct* product) {
            size_t index = cache.index_of(product);
            return contains(cache.lower_name(index), query) || contains(cache.lower_barcode(index), query);
        };
        if (!ids) {
            for (const PosProduct* product : list)
                if (matches(product)) found.push_back(product);
        } else {
            // The prefix index covers the whole cache; this set limits its ids to the given list,
            // and so to the selected category.
            std::unordered_set<int64_t> in_list;
            in_list.reserve(list.size());
            for (const PosProduct* product : list) in_list.insert(product->id);
            for (int64_t id : *ids) {
                const PosProduct* product = cache.by_id(id);
                if (product && in_list.count(id) && matches(product)) found.push_back(product);
            }
            // Pinned products come first, then higher ids: 7, 9 and a pinned 5 become 5, 9, 7.
            std::sort(found.begin(), found.end(), [](const PosProduct* a, const PosProduct* b) {
                if (a->is_pinned != b->is_pinned) return a->is_pinned > b->is_pinned;
                return a->id > b->id;
            });
        }
    }
    std::vector<int64_t> ids;
    // The grid shows at most 60 cards, so 200 remembered ids are plenty for a repeated query.
    for (size_t i = 0; i < found.size() && i < 200; ++i) ids.push_back(found[i]->id);
    m_results.emplace(key, std::move(ids));
    // The 121st entry empties the whole map, itself included. The result being returned is a
    // separate list and is not affected.
    if (m_results.size() > 120) m_results.clear();
    return found;
}

}  // namespace orvessa::ui::pos
