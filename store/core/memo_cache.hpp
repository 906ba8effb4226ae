// The short-lived result cache of expensive reads ("memo"), shared by all threads of a store.
#pragma once
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "store/core/clock.hpp"
#include "store/core/json.hpp"

namespace orvessa {

class MemoCache {
public:
    static constexpr size_t kPruneThreshold = 2048;
    static constexpr size_t kPruneScan = 512;

    // Keys are JSON arrays whose first element is the operation's name, then its normalised arguments.
    std::shared_ptr<const Json> get(const Json& key);
    void set(const Json& key, Json value, double lifetime_seconds);
    void invalidate(const std::set<std::string>& operation_names);
    size_t size() const;

private:
    struct Entry {
        std::string key;
        std::string operation;
        std::shared_ptr<const Json> value;
        TimePoint expiry;
    };
    void prune_locked(TimePoint now);

    mutable std::mutex m_lock;
    std::list<Entry> m_entries;  // insertion order
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
};

}  // namespace orvessa
