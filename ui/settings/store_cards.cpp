// The store, printing, loyalty and assistant cards: fields of the view's one form, saved together.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "ui/settings/settings_cards.hpp"
#include "ui/settings/settings_view.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// Builds cards whose fields register themselves in the view's shared form under their settings
// keys. Each builder takes an empty frame from the view, adds one or more form layouts and binds
// its fields; the stored values arrive later, when the view loads the whole form. A save button
// sends every field bound in that form, not just those of its own card, so the cards without a
// button are saved by the others. Two fields differ: the currency list goes to the view apart from
// the form, and the customer display switch also stores itself when clicked.
QFormLayout* form_in(QVBoxLayout* content) {
    auto* holder = new QWidget();
    auto* form = new QFormLayout(holder);
    form->setContentsMargins(0, 0, 0, 0);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);  // the narrow column puts a long label above its field
    content->addWidget(holder);
    return form;
}

// The heading goes straight into the card's layout, and the fields after it get a form of their
// own, so labels line up within each group.
QLabel* section_label(SettingsView& view, QVBoxLayout* content, const char* arabic, const char* english) {
    auto* label = new QLabel();
    label->setStyleSheet("font-weight: bold;");
    bind_pair(view.bindings(), label, "text", arabic, english);
    content->addWidget(label);
    return label;
}

// The name only tells the buttons apart; whichever is pressed, the same save of the whole form
// runs.
void add_save_button(SettingsView& view, QVBoxLayout* content, const char* name) {
    auto* save = new QPushButton();
    save->setObjectName(name);
    set_variant(save, "primary");
    view.bindings().bind_key(save, "text", "save_settings");
    // The view is the connection's context object, so the handler, which holds a reference to the
    // view, is disconnected when the view is destroyed.
    QObject::connect(save, &QPushButton::clicked, &view, [&view] { view.save_store_settings(); });
    content->addWidget(save);
}

}  // namespace

// Fields are made in the order they appear. The currencies are used just for the list of choices;
// which one is selected is set by the view after the build.
QWidget* build_store_card(SettingsView& view, const Json& currencies) {
    QVBoxLayout* content = nullptr;
    QFrame* card = view.make_card("store_card", "إعدادات المتجر", "Store settings", &content, "store_settings");
    auto& texts = view.bindings();
    SettingsForm& form = view.store_form();
    QFormLayout* fields = form_in(content);
    form.line(fields, texts, "store_name", "اسم المتجر", "Store name");
    form.line(fields, texts, "store_phone", "رقم الهاتف", "Phone");
    form.line(fields, texts, "tax_rate", "نسبة الضريبة (%)", "Tax rate (%)");
    // The last argument is a placeholder: it shows while the field is empty and is not read back
    // as a value.
    form.line(fields, texts, "whatsapp_default_country_code", "رمز دولة واتساب", "WhatsApp country code", "مثال: 970");
    form.line(fields, texts, "store_address", "العنوان", "Address");
    form.line(fields, texts, "store_footer", "تذييل الفاتورة", "Receipt footer");

    auto* currency = new QComboBox(card);
    // Named by hand, because this box is not made through the form, which would name it after its
    // key.
    currency->setObjectName("currency");
    for (const Json& row : currencies) {
        // A row without the is_active key counts as active; a 0 leaves the currency out.
        if (row.value("is_active", 1) == 0) continue;
        std::string code = row.value("code", "");
        // A row with "$", "US Dollar" and "USD" shows as "$ US Dollar (USD)", while its data is
        // just "USD", the code the view compares and sends.
        currency->addItem(qs(row.value("symbol", "") + " " + row.value("name", "") + " (" + code + ")"), qs(code));
    }
    auto* currency_label = new QLabel(card);
    bind_pair(texts, currency_label, "text", "عملة العرض", "Display currency");
    fields->addRow(currency_label, currency);
    // Kept out of the form on purpose of the save: a currency change is a separate store call with
    // an approval token, so it must not travel with the plain settings.
    view.set_currency_list(currency);

    // The customer display is its own process, started at the next start: the switch is stored at once.
    QCheckBox* display = form.flag(fields, texts, "customer_display_enabled", "تفعيل شاشة العميل (نافذة منفصلة)",
                                   "Customer display (separate window)");
    // The clicked signal comes from the user alone. Loading the form calls setChecked, which does
    // not emit it, so filling the page stores nothing.
    QObject::connect(display, &QCheckBox::clicked, &view, [&view](bool on) {
        // Just this one key is sent, so edits still pending in the other fields are not stored by
        // the click. The box is bound in the form as well, and a later full save sends its state
        // again.
        view.run_calls({{"save_store_settings", Json::array({Json{{"customer_display_enabled", on ? "1" : "0"}}}), {}}},
                       [&view](const Json&) {
                           show_snack(&view, pair_text("✅ تم الحفظ، تعمل شاشة العميل عند التشغيل التالي",
                                                       "✅ Saved; the customer display starts at the next start"),
                                      SnackKind::Success);
                       });
    });
    form.flag(fields, texts, "allow_negative_stock", "السماح بالبيع بالسالب", "Allow negative stock");
    auto* help = new QLabel(card);
    help->setWordWrap(true);
    texts.bind_key(help, "text", "allow_negative_stock_help");
    // A row with a single widget spans both columns, which gives the wrapped help text the full
    // width.
    fields->addRow(help);

    section_label(view, content, "الموارد البشرية", "Human resources");
    QFormLayout* hr = form_in(content);
    form.line(hr, texts, "hr_working_days_per_month", "أيام العمل في الشهر", "Working days per month");
    form.line(hr, texts, "hr_late_grace_minutes", "دقائق السماح للتأخير", "Late grace minutes");
    form.line(hr, texts, "hr_late_penalty_multiplier", "معامل خصم التأخير", "Late penalty multiplier");
    form.line(hr, texts, "hr_overtime_multiplier", "معامل العمل الإضافي", "Overtime multiplier");

    section_label(view, content, "النظام", "System");
    QFormLayout* system = form_in(content);
    // The first entry is current until a stored value is loaded. If the store returns none,
    // "balanced" stays selected and is what the next save sends.
    form.choice(system, texts, "performance_profile", "ملف الأداء", "Performance profile",
                {{"balanced", "متوازن", "Balanced"}, {"fast", "سريع", "Fast"}, {"ultra", "فائق", "Ultra"}});
    form.flag(system, texts, "pos_high_scale_mode", "وضع نقطة البيع للأحجام الكبيرة", "High-scale POS mode");
    add_save_button(view, content, "save_store_settings");
    return card;
}

// Both fields belong to the shared form, so this card's button saves the store, loyalty and
// assistant fields too.
QWidget* build_printing_card(SettingsView& view) {
    QVBoxLayout* content = nullptr;
    QFrame* card = view.make_card("printing_card", "إعدادات الطباعة", "Printing settings", &content, "printer_settings");
    QFormLayout* fields = form_in(content);
    // The first text of each entry is the stored value, such as "thermal_80"; the other two are
    // what the user reads. Changing a stored value would leave existing settings without a
    // matching entry.
    view.store_form().choice(fields, view.bindings(), "printer_type", "نوع الطابعة", "Printer type",
                             {{"thermal_80", "حرارية 80 مم", "Thermal 80 mm"},
                              {"thermal_58", "حرارية 58 مم", "Thermal 58 mm"},
                              {"a4", "A4", "A4"},
                              {"network", "طابعة شبكة", "Network printer"}});
    auto* hint = new QLabel(card);
    hint->setWordWrap(true);
    view.bindings().bind_key(hint, "text", "printer_a4_comprehensive_hint");
    fields->addRow(hint);
    // The address is shown and saved whichever printer type is selected.
    view.store_form().line(fields, view.bindings(), "printer_ip", "IP الطابعة (لـ Network Printer)", "Printer IP (network printer)");
    add_save_button(view, content, "save_printing_settings");
    return card;
}

// Has no save button of its own: its fields are stored by the buttons on the store and printing
// cards.
QWidget* build_loyalty_card(SettingsView& view) {
    QVBoxLayout* content = nullptr;
    QFrame* card = view.make_card("loyalty_card", "نقاط الولاء", "Loyalty", &content, "loyalty_settings");
    QFormLayout* fields = form_in(content);
    auto& form = view.store_form();
    QCheckBox* enabled = form.flag(fields, view.bindings(), "loyalty_enabled", "تفعيل الولاء", "Enable loyalty");
    // The form has already bound the two given texts to this property; this binds it to an entry
    // of the translation table.
    view.bindings().bind_key(enabled, "text", "enable_loyalty");
    QLineEdit* ratio = form.line(fields, view.bindings(), "loyalty_ratio", "نقاط لكل وحدة", "Points per unit");
    QLineEdit* value = form.line(fields, view.bindings(), "loyalty_point_value", "قيمة النقطة", "Point value");
    // The form returns the input and not its label, so the label is looked up through the layout.
    // The cast relies on the form adding a QLabel beside each line.
    view.bindings().bind_key(qobject_cast<QLabel*>(fields->labelForField(ratio)), "text", "points_per_unit");
    view.bindings().bind_key(qobject_cast<QLabel*>(fields->labelForField(value)), "text", "point_value");
    return card;
}

QWidget* build_assistant_card(SettingsView& view) {
    QVBoxLayout* content = nullptr;
    view.make_card("assistant_card", "Gemini AI", "Gemini AI", &content);
    // The content layout was installed on the new frame, so its parent widget is the card itself.
    QWidget* card = content->parentWidget();
    auto& texts = view.bindings();
    auto& form = view.store_form();
    QFormLayout* fields = form_in(content);
    form.flag(fields, texts, "gemini_enabled", "تفعيل مساعد Gemini", "Enable Gemini Assistant");
    form.flag(fields, texts, "gemini_voice_enabled", "تفعيل الإدخال الصوتي", "Enable voice input");
    form.flag(fields, texts, "gemini_critical_approval_required", "موافقة إلزامية للعمليات الحساسة",
              "Require approval for critical actions");
    form.flag(fields, texts, "gemini_proactive_alerts", "تنبيهات استباقية تلقائية", "Proactive alerts");
    // The stored values are the short words "copilot" and "autopilot"; the texts beside them are
    // for display.
    form.choice(fields, texts, "gemini_control_mode", "وضع التحكم", "Control mode",
                {{"copilot", "مساعد فقط (Copilot)", "Copilot only"},
                 {"autopilot", "تنفيذ تلقائي محدود (Autopilot)", "Limited autopilot"}});
    form.line(fields, texts, "gemini_alert_interval_minutes", "فاصل التنبيهات (دقائق)", "Alert interval (minutes)");
    form.line(fields, texts, "gemini_model", "النموذج", "Model");
    // The key is an outside account's credential: only a user manager sees or changes it.
    if (view.may("users_manage")) {
        // For other users the field is not made, so the key is not bound and the values sent by
        // their save do not contain it.
        QLineEdit* key = form.line(fields, texts, "gemini_api_key", "مفتاح API", "API key");
        // This masks the characters on screen; the field's text is still the real key, so loading
        // and saving work as for any other line.
        key->setEchoMode(QLineEdit::Password);
    }
    return card;
}

}  // namespace orvessa::ui
