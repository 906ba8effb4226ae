// The "not configured" stand-ins for the cloud synchronisation and the assistant.
#include "ui/common/outside_services.hpp"

#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

// Worded anew on each call, so it follows a language switch.
std::string cloud_not_configured_message() {
    return utf8(pair_text("المزامنة السحابية غير مُعدّة على هذا الجهاز", "Cloud synchronisation is not configured"));
}

std::string assistant_not_configured_message() {
    return utf8(pair_text("المساعد الذكي غير مُعدّ على هذا الجهاز", "The assistant is not configured"));
}

// Fails at once, with zero rows restored and the reason in the message.
RestoreResult UnconfiguredSync::restore_data() { return {false, cloud_not_configured_message(), 0}; }

// The typed request is ignored; the notice itself is the reply.
std::string UnconfiguredAssistant::ask(const std::string&) { return assistant_not_configured_message(); }

}  // namespace orvessa::ui
