/*
 * Turns stored names, sentences and UTC times into what the screen shows; times are wrapped in
 * direction marks, which without_isolation() takes out again.
 */
#include "ui/common/shown_text.hpp"

#include <algorithm>
#include <string>

#include "i18n/translate.hpp"
#include "store/core/clock.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

namespace {
constexpr QChar kLeftToRightIsolate(0x2066);
constexpr QChar kPopDirectionalIsolate(0x2069);
}  // namespace

QString name_text(std::string_view name) { return qs(i18n::tr_name(name)); }
QString sentence_text(std::string_view sentence) { return qs(i18n::tr_sentence(sentence)); }

QString ltr_isolated(const QString& text) {
    if (text.isEmpty()) return text;
    return kLeftToRightIsolate + text + kPopDirectionalIsolate;
}

QString local_moment(std::string_view utc_text, const char* format) {
    // Nineteen characters reach the seconds; anything after them, such as a fraction, is left out
    // of the parsed time.
    std::string moment(utc_text.substr(0, std::min<size_t>(utc_text.size(), 19)));
    if (moment.size() < 16 || !is_calendar_date_time(moment)) return ltr_isolated(qs(utc_text));
    // Sixteen characters end at the minutes: "2026-03-15 14:05" becomes "2026-03-15 14:05:00".
    if (moment.size() == 16) moment += ":00";
    return ltr_isolated(qs(format_local(parse_utc(moment), format)));
}

QString without_isolation(QString text) {
    text.remove(kLeftToRightIsolate);
    text.remove(kPopDirectionalIsolate);
    return text;
}

}  // namespace orvessa::ui
