/*
 * Turns the till's display file into cart messages and follows that file for changes. The
 * constructor, the folder watcher and the timer all go through check, which hands the whole
 * content to the callback only when the time stamp or size differs from the last read, so a change
 * noticed by both watcher and timer is not delivered twice. The free functions keep no state: one
 * builds a message in the form CustomerDisplayView::apply_message reads, the other picks out the
 * language.
 */
#include "ui/customer_display/display_file_follower.hpp"

#include <QFileSystemWatcher>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "store/catalog/catalog_support.hpp"
#include "ui/common/row_text.hpp"
#include "store/core/json.hpp"

namespace orvessa::ui {
namespace {

// "1,234.50 ₪" -> 1234.5: the digits, the point and a leading minus of a formatted amount.
double amount_of(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return 0;
    std::string digits;
    for (char c : value.get<std::string>())
        if ((c >= '0' && c <= '9') || c == '.' || (c == '-' && digits.empty())) digits += c;
    try {
        return digits.empty() ? 0 : std::stod(digits);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

std::optional<std::string> cart_update_from_display_file(const std::string& content) {
    // With exceptions turned off, unreadable text gives a discarded value, which is not an object
    // and so ends as nullopt.
    const Json file = Json::parse(content, nullptr, false);
    if (!file.is_object()) return std::nullopt;
    Json items = Json::array();
    if (row_text(file, "state") != "welcome" && file.contains("items") && file["items"].is_array()) {
        for (const Json& item : file["items"]) {
            // A bad entry is dropped alone; passed on, it would make apply_message refuse the
            // whole cart.
            if (!item.is_object()) continue;
            items.push_back({{"name", row_text(item, "name")}, {"quantity", amount_of(item.value("qty", Json(1)))},
                             {"price", amount_of(item.value("price", Json(0)))}, {"total", amount_of(item.value("total", Json(0)))}});
        }
    }
    Json message = {{"type", "cart_update"},
                    {"items", items},
                    {"total", items.empty() ? 0.0 : amount_of(file.value("total", Json(0)))},
                    {"currency_symbol", row_text(file, "currency").empty() ? "ILS" : row_text(file, "currency")}};
    if (std::string customer = row_text(file, "customer_name"); !customer.empty()) message["customer_name"] = customer;
    return message.dump();
}

std::string display_file_language(const std::string& content) {
    const Json file = Json::parse(content, nullptr, false);
    return file.is_object() ? row_text(file, "language") : std::string();
}

DisplayFileFollower::DisplayFileFollower(std::filesystem::path file, std::function<void(const std::string&)> changed,
                                         QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_changed(std::move(changed)) {
    std::error_code ignored;
    // The folder must exist before addPath, which cannot watch a missing path.
    std::filesystem::create_directories(m_file.parent_path(), ignored);
    // The till renames a new file over the old one, so the folder is watched: a watch on the file itself
    // would end with the file it was set on.
    m_watcher = new QFileSystemWatcher(this);
    m_watcher->addPath(QString::fromStdString(m_file.parent_path().string()));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { check(); });
    // Where no watcher is to be had (some network folders), the time stamp is looked at twice a second.
    m_poll.setInterval(500);
    connect(&m_poll, &QTimer::timeout, this, [this] { check(); });
    m_poll.start();
    // Delivers an existing file without waiting for the first tick. The callback therefore runs
    // inside this constructor, and what it uses must be ready beforehand.
    check();
}

bool DisplayFileFollower::check() {
    std::error_code error;
    const auto stamp = std::filesystem::last_write_time(m_file, error);
    if (error) return false;
    const auto size = std::filesystem::file_size(m_file, error);
    if (error || (m_stamp && *m_stamp == stamp && m_size == size)) return false;
    std::ifstream in(m_file, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    // Stored only once the file has opened, so a failed open is tried again at the next check.
    m_stamp = stamp;
    m_size = size;
    ++m_reads;
    m_changed(content.str());
    return true;
}

}  // namespace orvessa::ui
