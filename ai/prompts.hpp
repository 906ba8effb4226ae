// The texts sent to the model: the command parser's prompt and the purchase document reader's prompt.
#pragma once
#include <string>

namespace orvessa::ai {

// The user's text goes in as typed (not lower-cased).
std::string command_prompt(const std::string& user_text);
// The supplier name, when given, is only a weak hint.
std::string purchase_image_prompt(const std::string& supplier_hint);

}  // namespace orvessa::ai
