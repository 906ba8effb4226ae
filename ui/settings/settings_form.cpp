// The settings screen's field bindings.
#include "ui/settings/settings_form.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// Builds input widgets for settings keys and keeps one list of key and widget pairs, which filling
// and reading back both walk. The functions that make fields name the widget after its key, put it
// in the given layout and append it to that list; a combo box made elsewhere can be appended too.
// What is shown or read depends on the widget's type, tested with qobject_cast. The list holds
// plain pointers and owns nothing: the widgets belong to their Qt parents, so a form must not be
// used once its widgets are deleted.
QLabel* label(QFormLayout* layout, i18n::TextBindings& texts, const char* arabic, const char* english) {
    auto* text = new QLabel(layout->parentWidget());
    bind_pair(texts, text, "text", arabic, english);
    return text;
}

}  // namespace

// Text that is not a number, the empty string included, comes back unchanged. Fifteen significant
// digits keep a value such as 0.1 from showing binary rounding noise.
QString short_number(const std::string& stored) {
    bool ok = false;
    double value = QString::fromStdString(stored).toDouble(&ok);
    return ok ? QString::number(value, 'g', 15) : qs(stored);
}

QLineEdit* SettingsForm::line(QFormLayout* layout, i18n::TextBindings& texts, const char* key, const char* arabic,
                              const char* english, const char* hint) {
    auto* field = new QLineEdit(layout->parentWidget());
    field->setObjectName(key);
    // The one hint goes in for both languages, so the placeholder reads the same in either.
    if (hint) bind_pair(texts, field, "placeholderText", hint, hint);
    layout->addRow(label(layout, texts, arabic, english), field);
    m_fields.push_back({key, field});
    return field;
}

QCheckBox* SettingsForm::flag(QFormLayout* layout, i18n::TextBindings& texts, const char* key, const char* arabic,
                              const char* english) {
    auto* box = new QCheckBox(layout->parentWidget());
    box->setObjectName(key);
    bind_pair(texts, box, "text", arabic, english);
    layout->addRow(box);
    m_fields.push_back({key, box});
    return box;
}

QComboBox* SettingsForm::choice(QFormLayout* layout, i18n::TextBindings& texts, const char* key, const char* arabic,
                                const char* english, std::vector<SettingChoice> choices) {
    auto* box = new QComboBox(layout->parentWidget());
    box->setObjectName(key);
    for (size_t i = 0; i < choices.size(); ++i) {
        // The value is kept as item data, apart from the visible text, so load and values work the
        // same in both languages.
        box->addItem(QString(), QString::fromUtf8(choices[i].value));
        // Each entry follows the language like a label does.
        texts.bind_custom(box, [box, i, ar = std::string(choices[i].arabic), en = std::string(choices[i].english)] {
            // The entry is addressed by its position, so nothing may be inserted before it; load
            // only appends at the end.
            box->setItemText(static_cast<int>(i), pair_text(ar, en));
        });
    }
    layout->addRow(label(layout, texts, arabic, english), box);
    m_fields.push_back({key, box});
    return box;
}

void SettingsForm::bind(const char* key, QComboBox* box) { m_fields.push_back({key, box}); }

bool SettingsForm::has(const std::string& key) const {
    for (const Binding& field : m_fields)
        if (field.key == key) return true;
    return false;
}

void SettingsForm::load(const Json& values) {
    for (const Binding& field : m_fields) {
        auto found = values.find(field.key);
        // A missing key, a number or a null leaves the widget showing what it had.
        if (found == values.end() || !found->is_string()) continue;
        const std::string stored = found->get<std::string>();
        if (auto* edit = qobject_cast<QLineEdit*>(field.widget)) {
            edit->setText(field.key == "tax_rate" ? short_number(stored) : qs(stored));
        } else if (auto* box = qobject_cast<QCheckBox*>(field.widget)) {
            // Just the exact text "1" ticks the box; "0", "true" and an empty string clear it.
            box->setChecked(stored == "1");
        } else if (auto* list = qobject_cast<QComboBox*>(field.widget)) {
            int index = list->findData(qs(stored));
            if (index < 0 && !stored.empty()) {  // a stored value the list does not offer (an unplugged port)
                // Without this entry the box would stay on another choice, and the next save would
                // overwrite the stored value with it.
                list->addItem(qs(stored), qs(stored));
                index = list->count() - 1;
            }
            if (index >= 0) list->setCurrentIndex(index);
        }
    }
}

// Every value is written as a string. If a key was bound twice, the later field wins.
Json SettingsForm::values() const {
    Json out = Json::object();
    for (const Binding& field : m_fields) {
        if (auto* edit = qobject_cast<QLineEdit*>(field.widget)) {
            out[field.key] = utf8(edit->text());
        } else if (auto* box = qobject_cast<QCheckBox*>(field.widget)) {
            out[field.key] = box->isChecked() ? "1" : "0";
        } else if (auto* list = qobject_cast<QComboBox*>(field.widget)) {
            // With no entry selected, the current data is invalid and gives an empty string.
            out[field.key] = utf8(list->currentData().toString());
        }
    }
    return out;
}

}  // namespace orvessa::ui
