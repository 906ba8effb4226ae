// The settings section: one scrolling page of cards in two columns (two thirds and one third), each card shown
// only to a user whose role holds the rights its store operations need.
#pragma once
#include <string>

#include "ui/common/backoffice_screen.hpp"
#include "ui/settings/settings_form.hpp"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace orvessa::ui {

class SettingsView : public BackofficeScreen {
    Q_OBJECT
public:
    explicit SettingsView(const ScreenArgs& args);

    i18n::TextBindings& bindings() const { return texts(); }
    // The fields of the store, printing, loyalty and assistant cards: one save stores them all.
    SettingsForm& store_form() { return m_form; }
    void set_currency_list(QComboBox* list) { m_currency_list = list; }
    void save_store_settings();

    // Builds every card again and reloads the settings (after users, branches, codes or workstations changed).
    void rebuild();
    void on_reopen() override;
    // After a restore the window goes back to the login on the restored store.
    void return_to_login();

    // A card: a titled frame in the screen's look; `content` gets its layout. A title key, when given, names the
    // title in the translation table instead of the two texts.
    QFrame* make_card(const char* name, const char* arabic, const char* english, QVBoxLayout** content,
                      const char* title_key = nullptr);
    // A button and a wrapped note in both languages, in the screen's look (the caller places them).
    QPushButton* button(const char* name, const char* arabic, const char* english, const char* variant = "plain");
    QLabel* note(const char* arabic, const char* english);
    // The folder of the store file on this workstation (local_config.json lives there); empty on a LAN client.
    std::string local_folder() const;

private:
    void build_cards(const Json& settings, const Json& currencies);
    void apply_currency(const std::string& code);

    QWidget* m_page = nullptr;
    SettingsForm m_form;
    QComboBox* m_currency_list = nullptr;
    std::string m_currency;
};

}  // namespace orvessa::ui
