// Text bindings, the Arabic-source translator and the language switch.
#include "i18n/qt/text_bindings.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#include "i18n/arabic_text.hpp"
#include "i18n/language.hpp"
#include "i18n/translate.hpp"

namespace orvessa::i18n {

QString to_qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString ArabicSourceTranslator::translate(const char*, const char* source_text, const char*, int) const {
    if (!source_text || !is_english()) return {};
    std::string_view source(source_text);
    if (!contains_arabic(source)) return {};
    return to_qstring(::orvessa::i18n::tr(source));
}

TextBindings::TextBindings(QObject* screen) : QObject(screen) {
    if (screen) screen->installEventFilter(this);
}

void TextBindings::bind(QObject* target, const char* property, std::string arabic) {
    QByteArray name(property);
    bind_custom(target, [target, name, arabic = std::move(arabic)] {
        target->setProperty(name.constData(), to_qstring(::orvessa::i18n::tr(arabic)));
    });
}

void TextBindings::bind_key(QObject* target, const char* property, std::string key) {
    QByteArray name(property);
    bind_custom(target, [target, name, key = std::move(key)] { target->setProperty(name.constData(), to_qstring(t(key))); });
}

void TextBindings::bind_custom(QObject* owner, std::function<void()> apply) {
    apply();
    m_bindings.push_back({QPointer<QObject>(owner), std::move(apply)});
}

void TextBindings::retranslate() {
    // A widget deleted since it was bound is skipped: QPointer turns null with it.
    for (const Binding& binding : m_bindings) {
        if (binding.target) binding.apply();
    }
}

bool TextBindings::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LanguageChange && watched == parent()) retranslate();
    return QObject::eventFilter(watched, event);
}

void install_arabic_translator() {
    static ArabicSourceTranslator* translator = [] {
        auto* created = new ArabicSourceTranslator(QCoreApplication::instance());
        QCoreApplication::installTranslator(created);
        return created;
    }();
    (void)translator;
}

void switch_language(std::string_view code) {
    std::string before = get_language();
    set_language(code);
    if (get_language() == before) return;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setLayoutDirection(is_rtl() ? Qt::RightToLeft : Qt::LeftToRight);
    }
    if (QCoreApplication::instance()) {
        // The application forwards this to every top-level window, and each widget to its children.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    }
}

}  // namespace orvessa::i18n
