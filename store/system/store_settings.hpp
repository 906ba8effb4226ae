// The settings the settings screen edits: each key with its default and the rule that turns a typed field
// into the stored text, so every client (window, LAN workstation, command line) stores the same values.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "store/core/json.hpp"

namespace orvessa {

class Database;
class OperationRegistry;

// The stored text for `key` given what the user typed (text, number or flag). Throws UserError for a value
// that cannot be stored (an unknown choice, a count that is not a number) and for a key that is not listed.
std::string normalize_store_setting(std::string_view key, const Json& typed);
// The default of a listed key ("" for one without a default); nullopt for a key that is not listed.
std::optional<std::string> store_setting_default(std::string_view key);

// Python's text of a float: the shortest form that reads back exactly, with ".0" when it has no fraction.
std::string float_text(double value);

// get_store_settings, save_store_settings and change_store_currency.
void register_store_settings_operations(OperationRegistry& registry);

}  // namespace orvessa
