// Text helpers over the i18n layer (`t`, `tr`, the current language).
#include "ui/shell/ui_text.hpp"

#include <QGuiApplication>
#include <QVariant>
#include <algorithm>

#include "i18n/language.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "i18n/translate.hpp"
#include "store/core/clock.hpp"

namespace orvessa::ui {

// Turns stored and translated text into what the screens show. Most helpers pass their input to
// the i18n layer and convert the UTF-8 result to a QString through qs(). Times go through
// local_moment(), which wraps them in Unicode isolation marks that without_isolation() takes out
// again.
QString qs(std::string_view text) { return i18n::to_qstring(text); }
std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

void apply_language(std::string_view code) {
    i18n::switch_language(code);
    QGuiApplication::setLayoutDirection(i18n::is_rtl() ? Qt::RightToLeft : Qt::LeftToRight);
}

QString tr_text(std::string_view arabic) { return qs(i18n::tr(arabic)); }
QString name_text(std::string_view name) { return qs(i18n::tr_name(name)); }
QString sentence_text(std::string_view sentence) { return qs(i18n::tr_sentence(sentence)); }

namespace {
constexpr QChar kLeftToRightIsolate(0x2066);
constexpr QChar kPopDirectionalIsolate(0x2069);
}  // namespace

QString ltr_isolated(const QString& text) {
    if (text.isEmpty()) return text;
    return kLeftToRightIsolate + text + kPopDirectionalIsolate;
}

QString local_moment(std::string_view utc_text, const char* format) {
    // Cuts off anything after the seconds: "2026-03-15 14:05:09.123" becomes "2026-03-15
    // 14:05:09".
    std::string moment(utc_text.substr(0, std::min<size_t>(utc_text.size(), 19)));
    // Sixteen characters reach to the minutes, so a bare date such as "2026-03-15" is returned
    // unconverted.
    if (moment.size() < 16 || !is_calendar_date_time(moment)) return ltr_isolated(qs(utc_text));
    if (moment.size() == 16) moment += ":00";
    return ltr_isolated(qs(format_local(parse_utc(moment), format)));
}

QString without_isolation(QString text) {
    text.remove(kLeftToRightIsolate);
    text.remove(kPopDirectionalIsolate);
    return text;
}
QString key_text(std::string_view key) { return qs(i18n::t(key)); }
QString pair_text(std::string_view arabic, std::string_view english) {
    return qs(i18n::is_english() ? english : arabic);
}

void bind_pair(i18n::TextBindings& texts, QObject* target, const char* property, std::string arabic,
               std::string english) {
    // The binding sets the property again later, so it keeps its own copy of the name instead of
    // the caller's pointer.
    QByteArray name(property);
    texts.bind_custom(target, [target, name, arabic = std::move(arabic), english = std::move(english)] {
        target->setProperty(name.constData(), pair_text(arabic, english));
    });
}

}  // namespace orvessa::ui
