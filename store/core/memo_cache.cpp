// Memo cache: expiry by the store clock, pruning of the oldest expired entries past 2048.
#include "store/core/memo_cache.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace orvessa {
namespace {

// For the key ["stock_list", 5] this is "stock_list". A key that is no array serves as its own
// head, and a head that is not text is dumped as JSON.
std::string operation_of(const Json& key) {
    const Json& head = key.is_array() && !key.empty() ? key.front() : key;
    return head.is_string() ? head.get<std::string>() : head.dump();
}

}  // namespace

// Null means not cached, expired or failed. The shared pointer keeps a returned value alive even
// if another thread replaces or erases its entry meanwhile.
std::shared_ptr<const Json> MemoCache::get(const Json& key) {
    try {
        std::string text = key.dump();
        std::lock_guard guard(m_lock);
        auto found = m_index.find(text);
        if (found == m_index.end()) return nullptr;
        if (clock().now() >= found->second->expiry) {
            // The list entry goes first, because its iterator is stored in the index node that the
            // next line destroys.
            m_entries.erase(found->second);
            m_index.erase(found);
            return nullptr;
        }
        return found->second->value;
    } catch (...) {
        return nullptr;  // a cache never fails its caller
    }
}

void MemoCache::set(const Json& key, Json value, double lifetime_seconds) {
    try {
        // Whole seconds, at least one: 90.7 becomes 90, and 0.4 or 0 becomes 1.
        auto seconds = std::max<long long>(1, static_cast<long long>(std::floor(lifetime_seconds)));
        TimePoint now = clock().now();
        TimePoint expiry = now + std::chrono::seconds(seconds);
        auto shared = std::make_shared<const Json>(std::move(value));
        std::string text = key.dump();
        std::lock_guard guard(m_lock);
        auto found = m_index.find(text);
        if (found != m_index.end()) {
            found->second->value = std::move(shared);
            found->second->expiry = expiry;
        } else {
            // The entry gets a copy of the text and the index then takes the original;
            // prune_locked and invalidate need the entry's copy to find the index node.
            m_entries.push_back(Entry{text, operation_of(key), std::move(shared), expiry});
            m_index.emplace(std::move(text), std::prev(m_entries.end()));
        }
        // The threshold starts pruning but is no hard limit: unexpired entries stay, however many
        // there are.
        if (m_entries.size() > kPruneThreshold) prune_locked(now);
    } catch (...) {
    }
}

// The caller must already hold m_lock; the mutex is not recursive, so locking it again here would
// be an error.
void MemoCache::prune_locked(TimePoint now) {
    // Only the first 512 entries are looked at, so a write never pays for a full scan.
    auto it = m_entries.begin();
    for (size_t looked = 0; looked < kPruneScan && it != m_entries.end(); ++looked) {
        if (now >= it->expiry) {
            m_index.erase(it->key);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void MemoCache::invalidate(const std::set<std::string>& operation_names) {
    if (operation_names.empty()) return;
    std::lock_guard guard(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (operation_names.count(it->operation)) {
            m_index.erase(it->key);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

size_t MemoCache::size() const {
    std::lock_guard guard(m_lock);
    return m_entries.size();
}

}  // namespace orvessa
