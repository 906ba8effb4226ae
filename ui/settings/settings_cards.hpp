// The cards of the settings screen, each built for one SettingsView; every store call goes through the view.
#pragma once
#include "store/core/json.hpp"

class QWidget;

namespace orvessa::ui {

class SettingsView;

// Fields of the view's shared form (one save stores them all). `currencies` are the active currencies.
QWidget* build_store_card(SettingsView& view, const Json& currencies);
QWidget* build_printing_card(SettingsView& view);
QWidget* build_loyalty_card(SettingsView& view);
QWidget* build_assistant_card(SettingsView& view);

QWidget* build_peripherals_card(SettingsView& view, const Json& settings);
QWidget* build_currency_rates_card(SettingsView& view, const Json& currencies);
QWidget* build_backup_card(SettingsView& view, const Json& settings);
QWidget* build_network_card(SettingsView& view);
QWidget* build_lan_card(SettingsView& view);

QWidget* build_users_card(SettingsView& view);
QWidget* build_access_codes_card(SettingsView& view);
QWidget* build_branches_card(SettingsView& view);
QWidget* build_workstations_card(SettingsView& view);
QWidget* build_permissions_card(SettingsView& view);
QWidget* build_invoice_reset_card(SettingsView& view);

QWidget* build_error_log_card(SettingsView& view);
QWidget* build_zakat_card(SettingsView& view, const Json& settings);
QWidget* build_shortcuts_card(SettingsView& view);
QWidget* build_about_card(SettingsView& view);

}  // namespace orvessa::ui
