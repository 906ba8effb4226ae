// The settings page: rights first, then the stored values, then the cards of those rights in two columns.
#include "i18n/qt/text_bindings.hpp"
#include "ui/settings/settings_view.hpp"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "i18n/language.hpp"
#include "store/core/database.hpp"
#include "ui/settings/settings_cards.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {

// Shows the settings page and moves values between its cards and the store. The constructor sets
// up one scrolling page and asks for the rights; their arrival starts a rebuild, which reads the
// stored values and passes them on to the card building. The card builders register their fields
// in the shared form and hand over the currency list, so both are reset before a build and filled
// after it. Saving runs the other way: the form's values are sent first, and a different currency
// follows as a second step with its own approval.
SettingsView::SettingsView(const ScreenArgs& args) : BackofficeScreen(args, "settings_view") {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("settings_scroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the columns share the width, never scroll sideways
    m_page = new QWidget(scroll);
    m_page->setObjectName("settings_page");
    new QHBoxLayout(m_page);
    scroll->setWidget(m_page);
    body()->addWidget(scroll, 1);
    load_rights({"settings_access", "users_manage", "invoice_reset"}, [this] { rebuild(); });
}

// Fields are built anew from the store, so edits that were not saved are dropped when the page is
// opened again.
void SettingsView::on_reopen() { rebuild(); }

// The cast gives null when the window's store is not a local database file, and the empty result
// tells the cards to leave out or disable what needs this workstation's files.
std::string SettingsView::local_folder() const {
    auto* local = dynamic_cast<Database*>(context().db);
    return local ? std::filesystem::path(local->db_path()).parent_path().string() : std::string();
}

// The frame has no parent yet: the caller must put it in a layout, which then gives it one. With a
// title key, the two title texts are not used.
QFrame* SettingsView::make_card(const char* name, const char* arabic, const char* english, QVBoxLayout** content,
                                const char* title_key) {
    auto* card = new QFrame();
    card->setObjectName(name);
    set_variant(card, "card");
    auto* layout = new QVBoxLayout(card);
    auto* title = new QLabel(card);
    title->setObjectName("card_title");
    title->setStyleSheet("font-weight: bold; font-size: 15px;");
    if (title_key)
        texts().bind_key(title, "text", title_key);
    else
        bind_pair(texts(), title, "text", arabic, english);
    layout->addWidget(title);
    *content = layout;
    return card;
}

// Made without a parent, like the card and the note; adding it to a layout that sits on a widget
// settles its ownership.
QPushButton* SettingsView::button(const char* name, const char* arabic, const char* english, const char* variant) {
    auto* pressed = new QPushButton();
    pressed->setObjectName(name);
    set_variant(pressed, variant);
    bind_pair(texts(), pressed, "text", arabic, english);
    return pressed;
}

QLabel* SettingsView::note(const char* arabic, const char* english) {
    auto* label = new QLabel();
    label->setWordWrap(true);
    bind_pair(texts(), label, "text", arabic, english);
    return label;
}

// The answers are read by position, in the order of the calls: 0 settings, 1 currencies, 2
// currency, 3 backup alert. A call added in the middle shifts the indexes below.
void SettingsView::rebuild() {
    run_calls({{"get_store_settings", Json::array(), {}}, {"get_all_currencies", Json::array(), {}},
               {"get_setting", Json::array({"currency", "ILS"}), {}},
               {"get_setting", Json::array({"backup_path_alert", "0"}), {}}},
              [this](const Json& results) {
                  m_currency = results[2].is_string() ? results[2].get<std::string>() : "ILS";
                  // A copy, because the results are const and the alert has to be added.
                  // build_cards then finds it in the same object as the other settings.
                  Json settings = results[0];
                  settings["backup_path_alert"] = results[3];
                  build_cards(settings, results[1]);
              });
}

// The settings must contain "backup_path_alert": reading a missing key from a const JSON object
// with [] is undefined behaviour. The page's layout must stay a QHBoxLayout for the cast below.
void SettingsView::build_cards(const Json& settings, const Json& currencies) {
    auto* columns = static_cast<QHBoxLayout*>(m_page->layout());
    while (QLayoutItem* item = columns->takeAt(0)) {
        // Deletion is deferred because a click on a button inside one of these cards can lead to
        // this rebuild. The layout item does not own the widget, so it is deleted separately.
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    // The old form and list point at widgets now waiting for deletion. They are cleared before the
    // builders run, since those add the new fields.
    m_form = SettingsForm();
    m_currency_list = nullptr;

    auto column = [&](const char* name) {
        auto* holder = new QWidget(m_page);
        holder->setObjectName(name);
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        // The holder goes into the page, while the layout takes the cards.
        return std::pair{holder, layout};
    };
    auto [wide, left] = column("settings_wide_column");
    auto [narrow, right] = column("settings_narrow_column");
    // The layout direction mirrors the columns for Arabic: the wide one stays at the reading start.
    columns->addWidget(wide, 2);
    columns->addWidget(narrow, 1);

    const bool admin = may("users_manage");
    left->addWidget(build_store_card(*this, currencies));
    left->addWidget(build_peripherals_card(*this, settings));
    left->addWidget(build_printing_card(*this));
    left->addWidget(build_currency_rates_card(*this, currencies));
    left->addWidget(build_backup_card(*this, settings));
    if (admin) {
        left->addWidget(build_network_card(*this));
        left->addWidget(build_lan_card(*this));
        left->addWidget(build_workstations_card(*this));
        left->addWidget(build_users_card(*this));
        left->addWidget(build_access_codes_card(*this));
    }
    left->addWidget(build_branches_card(*this));
    // The stretch takes up the spare height, so the cards stay at the top when one column is
    // shorter than the other.
    left->addStretch();

    right->addWidget(build_assistant_card(*this));
    if (admin) right->addWidget(build_permissions_card(*this));
    right->addWidget(build_loyalty_card(*this));
    right->addWidget(build_error_log_card(*this));
    right->addWidget(build_zakat_card(*this, settings));
    right->addWidget(build_shortcuts_card(*this));
    if (may("invoice_reset")) right->addWidget(build_invoice_reset_card(*this));
    right->addWidget(build_about_card(*this));
    right->addStretch();

    // This has to come after all the builders: load fills just the fields that are already bound.
    m_form.load(settings);
    if (m_currency_list) {
        // The currency list is not bound in the form, so its entry is selected here.
        int index = m_currency_list->findData(qs(m_currency));
        if (index >= 0) m_currency_list->setCurrentIndex(index);
    }
    // A start-up backup that had to use the fallback folder is told once.
    if (settings["backup_path_alert"] == "1") {
        show_snack(this, key_text("path_not_reachable"), SnackKind::Warning);
        // Clearing the flag in the store keeps the next rebuild from showing the warning again.
        run_calls({{"set_setting", Json::array({"backup_path_alert", "0"}), {}}}, {});
    }
}

void SettingsView::save_store_settings() {
    Json values = m_form.values();
    // No card built here is asked for the mode; this value goes along with each save.
    values["system_mode"] = "retail";
    // Without a list, the choice equals the current currency, so the second step is skipped.
    const std::string chosen = m_currency_list ? utf8(m_currency_list->currentData().toString()) : m_currency;
    auto failed = [this](const QString& message) { show_snack(this, tr_text("خطأ: ") + message, SnackKind::Failure); };
    run_calls({{"save_store_settings", Json::array({values}), {}}}, [this, chosen, failed](const Json& results) {
        // The fields take over the values the call returned, so they show what the store answered
        // and not what was typed.
        m_form.load(results[0]);
        // With "ILS" current, choosing "ILS" ends here, while choosing "USD" goes on to ask for
        // the token.
        if (chosen.empty() || chosen == m_currency) {
            show_snack(this, tr_text("✅ تم حفظ الإعدادات وتغيير العملة بنجاح"), SnackKind::Success);
            return;
        }
        // The store currency is the base currency: changing it needs a manager's approval token.
        bool given = false;
        QString token = QInputDialog::getText(this, pair_text("تغيير العملة الأساسية", "Change the base currency"),
                                              pair_text("رمز موافقة المدير", "Manager approval token"),
                                              QLineEdit::Normal, QString(), &given);
        // Cancelling drops just the currency change; the other settings were stored by the first
        // call.
        if (!given) return;
        run_calls({{"change_store_currency", Json::array({chosen, utf8(token.trimmed())}), {}}},
                  [this, chosen](const Json&) {
                      // The new code is applied after the store has accepted it, and the rebuild
                      // then redraws the cards that depend on the base currency, such as the
                      // exchange rates.
                      apply_currency(chosen);
                      show_snack(this, tr_text("✅ تم حفظ الإعدادات وتغيير العملة بنجاح"), SnackKind::Success);
                      rebuild();
                  },
                  failed);
    }, failed);
}

// The view, the window context and the language module each hold the code, so the three are set
// together to keep them equal.
void SettingsView::apply_currency(const std::string& code) {
    m_currency = code;
    context().currency = code;
    i18n::set_currency(code);
}

// Does nothing when the window has set no logout handler.
void SettingsView::return_to_login() {
    if (context().logout) context().logout();
}

}  // namespace orvessa::ui
