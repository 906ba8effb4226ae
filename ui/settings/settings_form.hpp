// Fields bound to settings keys: filled from the stored values and read back as typed, by key.
#pragma once
#include <QWidget>
#include <string>
#include <vector>

#include "store/core/json.hpp"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;

namespace orvessa::i18n {
class TextBindings;
}

namespace orvessa::ui {

struct SettingChoice {
    const char* value;
    const char* arabic;
    const char* english;
};

class SettingsForm {
public:
    // Each adds a field named after its key to `layout`, with a label in both languages.
    QLineEdit* line(QFormLayout* layout, i18n::TextBindings& texts, const char* key, const char* arabic,
                    const char* english, const char* hint = nullptr);
    QCheckBox* flag(QFormLayout* layout, i18n::TextBindings& texts, const char* key, const char* arabic,
                    const char* english);
    QComboBox* choice(QFormLayout* layout, i18n::TextBindings& texts, const char* key, const char* arabic,
                      const char* english, std::vector<SettingChoice> choices);
    // A field made elsewhere (a port list, say) whose current data is the value.
    void bind(const char* key, QComboBox* box);

    // Shows the stored values of the keys it has; others are left as they are.
    void load(const Json& values);
    // What the user typed, by key (flags as "1"/"0").
    Json values() const;
    bool has(const std::string& key) const;

private:
    struct Binding {
        std::string key;
        QWidget* widget;
    };
    std::vector<Binding> m_fields;
};

// A number as the field shows it: the shortest form ("16.0" shows as 16).
QString short_number(const std::string& stored);

}  // namespace orvessa::ui
