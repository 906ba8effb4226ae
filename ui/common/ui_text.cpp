// Text helpers over the i18n layer (`t`, `tr`, the current language).
#include "ui/common/ui_text.hpp"

#include <QGuiApplication>
#include <QVariant>

#include "i18n/language.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "i18n/translate.hpp"

namespace orvessa::ui {

QString qs(std::string_view text) { return i18n::to_qstring(text); }
std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

void apply_language(std::string_view code) {
    i18n::switch_language(code);
    // The direction is asked for after the switch because is_rtl takes no language and answers for
    // the current one; asked earlier, it would follow the language being left.
    QGuiApplication::setLayoutDirection(i18n::is_rtl() ? Qt::RightToLeft : Qt::LeftToRight);
}

QString tr_text(std::string_view arabic) { return qs(i18n::tr(arabic)); }
QString key_text(std::string_view key) { return qs(i18n::t(key)); }
QString pair_text(std::string_view arabic, std::string_view english) {
    return qs(i18n::is_english() ? english : arabic);
}

void bind_pair(i18n::TextBindings& texts, QObject* target, const char* property, std::string arabic,
               std::string english) {
    QByteArray name(property);
    // The callback holds its own copies of the property name and both texts, as it runs again on
    // later language switches, when the caller's pointer may be gone. pair_text chooses the
    // language afresh each time.
    texts.bind_custom(target, [target, name, arabic = std::move(arabic), english = std::move(english)] {
        target->setProperty(name.constData(), pair_text(arabic, english));
    });
}

}  // namespace orvessa::ui
