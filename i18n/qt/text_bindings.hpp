// Qt side of localisation: screens bind their Arabic texts once; a language switch re-applies them.
#pragma once
#include <QObject>
#include <QPointer>
#include <QTranslator>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvessa::i18n {

// Serves Qt's own tr()/translate() for Arabic source texts: their English while English is active.
class ArabicSourceTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* source_text, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// The texts of one screen, kept with their Arabic sources. Each bound text is set at once and again on
// every language switch (the LanguageChange event Qt delivers to the screen), so a screen never walks
// its widget tree and never re-reads its own labels.
class TextBindings : public QObject {
public:
    explicit TextBindings(QObject* screen);

    // Sets target's property (text, placeholderText, toolTip, windowTitle, title...) to tr(arabic).
    void bind(QObject* target, const char* property, std::string arabic);
    // Same, with the keyed text t(key).
    void bind_key(QObject* target, const char* property, std::string key);
    // Texts that are not a property (combo items, table headers): `apply` sets them, now and on a switch.
    void bind_custom(QObject* owner, std::function<void()> apply);

    void retranslate();
    size_t size() const { return m_bindings.size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        QPointer<QObject> target;
        std::function<void()> apply;
    };
    std::vector<Binding> m_bindings;
};

// Installs the Arabic-source translator once per process (call after the application object exists).
void install_arabic_translator();

// Sets the language ("ar" or "en"; anything else changes nothing), mirrors the application's layout
// direction and delivers LanguageChange to every window, so that bound texts and screens retranslate.
void switch_language(std::string_view code);

QString to_qstring(std::string_view text);

}  // namespace orvessa::i18n
