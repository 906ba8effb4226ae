// Failure counts per user name and per workstation, kept in memory for each store file.
#include "store/access/login_throttle.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "store/core/clock.hpp"
#include "store/core/database.hpp"
#include "store/core/errors.hpp"

namespace orvessa {

namespace {

constexpr int kFreeTries = 5;                        // wrong tries before any wait
constexpr std::chrono::seconds kLongestWait{300};    // the wait doubles from one second up to this
constexpr size_t kMaxTracked = 10000;                // names and workstations remembered at once

struct Failures {
    int count = 0;
    TimePoint next_try{};
};

std::mutex g_mutex;
std::map<std::string, Failures> g_failures;  // store file + "\n" + "user:" or "device:" + name

std::chrono::seconds wait_after(int failures) {
    const int doublings = std::min(failures - kFreeTries, 9);
    return std::min(kLongestWait, std::chrono::seconds(1LL << std::max(doublings, 0)));
}

}  // namespace

Json throttled_login(Database& db, const std::string& username, const std::string& workstation,
                     const std::function<Json()>& attempt) {
    std::vector<std::string> keys;
    if (!username.empty()) keys.push_back(db.db_path() + "\nuser:" + username);
    if (!workstation.empty()) keys.push_back(db.db_path() + "\ndevice:" + workstation);
    const TimePoint now = clock().now();
    {
        std::lock_guard lock(g_mutex);
        for (const std::string& key : keys) {
            auto found = g_failures.find(key);
            if (found != g_failures.end() && now < found->second.next_try) {
                const auto left = std::chrono::ceil<std::chrono::seconds>(found->second.next_try - now).count();
                throw UserError("login_throttled",
                                "محاولات دخول خاطئة كثيرة، حاول بعد " + std::to_string(left) + " ثانية",
                                "Too many wrong logins; try again in " + std::to_string(left) + " s");
            }
        }
    }
    Json user = attempt();
    std::lock_guard lock(g_mutex);
    for (const std::string& key : keys) {
        if (!user.is_null()) {
            g_failures.erase(key);
            continue;
        }
        if (g_failures.size() >= kMaxTracked && !g_failures.count(key)) g_failures.clear();  // bounded memory
        Failures& failures = g_failures[key];
        if (++failures.count >= kFreeTries) failures.next_try = now + wait_after(failures.count);
    }
    return user;
}

}  // namespace orvessa
