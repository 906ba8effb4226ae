#include "store/hr/attendance_terminal.hpp"

#include <cmath>
#include <nlohmann/json.hpp>

#include "store/core/database.hpp"
#include "store/core/text.hpp"
#include "store/core/transaction.hpp"
#include "store/hr/biometric_logs.hpp"
#include "store/hr/hr_settings.hpp"
#include "store/hr/time_of_day.hpp"

namespace orvessa::hr {

namespace {

TerminalReader& installed_reader() {
    static TerminalReader reader;
    return reader;
}

Json refusal(const std::string& message) {
    return Json{{"ok", false}, {"message", message}, {"inserted", 0}, {"synced_days", 0}};
}

// A whole number setting; the fallback when it is unreadable or out of range.
long whole_setting(Database& db, std::string_view key, long fallback, long minimum, long maximum) {
    double value = setting_number(db, key, static_cast<double>(fallback));
    if (value != std::floor(value) || value < minimum || value > maximum) return fallback;
    return static_cast<long>(value);
}

}  // namespace

void set_terminal_reader(TerminalReader reader) { installed_reader() = std::move(reader); }

std::string punch_event(int punch) {
    if (punch == 0) return "in";
    if (punch == 1 || punch == 4) return "out";
    return "auto";
}

Json sync_biometric_device_logs(Database& db) {
    if (db.get_setting("biometric_enabled").value_or("0") != "1")
        return refusal("تكامل البصمة غير مفعل من الإعدادات");
    std::string provider = ascii_lower(trim_text(db.get_setting("biometric_provider").value_or("zkteco")));
    if (provider != "zkteco") return refusal("مزود البصمة غير مدعوم حالياً: " + provider);
    TerminalEndpoint endpoint;
    endpoint.address = trim_text(db.get_setting("biometric_ip").value_or(""));
    if (endpoint.address.empty()) return refusal("يرجى إدخال IP جهاز البصمة في الإعدادات");
    if (!installed_reader())
        return refusal(
            "عميل أجهزة البصمة غير مثبت في هذه النسخة من البرنامج؛ ثبّت النسخة الكاملة من Orvessa POS التي تضم وحدة "
            "الأجهزة ثم أعد المحاولة");
    endpoint.port = static_cast<int>(whole_setting(db, "biometric_port", 4370, 1, 65535));
    endpoint.password = whole_setting(db, "biometric_password", 0, 0, 999999);
    endpoint.timeout_seconds = setting_number(db, "biometric_timeout", 8);
    if (!(endpoint.timeout_seconds > 0) || endpoint.timeout_seconds > 600) endpoint.timeout_seconds = 8;
    std::string device_id = std::to_string(whole_setting(db, "biometric_device_id", 1, 0, 1000000));

    try {
        std::vector<TerminalRecord> records = installed_reader()(endpoint);
        int64_t inserted = 0;
        DayRange range;
        WriteTransaction tx(db);
        for (const TerminalRecord& record : records) {
            std::string user_id = trim_text(record.user_id);
            auto log_time = read_punch_time(record.timestamp);
            if (user_id.empty() || !log_time) continue;
            Punch punch{user_id, *log_time, punch_event(record.punch)};
            if (record_punch(db, punch, range, device_id, "zkteco_live") == PunchOutcome::Inserted) ++inserted;
        }
        tx.commit();
        int64_t days = inserted > 0 ? sync_logs_to_attendance(db, range.from, range.to) : 0;
        return Json{{"ok", true},           {"message", "تمت مزامنة البصمة بنجاح"}, {"inserted", inserted},
                    {"synced_days", days},  {"from_date", range.bound(range.from)}, {"to_date", range.bound(range.to)}};
    } catch (const std::exception& error) {
        return refusal(std::string("فشل الاتصال بجهاز البصمة: ") + error.what());
    }
}

}  // namespace orvessa::hr
