// Registers the assistant section and builds the window's assistant for the quick dialog and the alert monitor.
#include "ui/assistant/assistant_screens.hpp"

#include <nlohmann/json.hpp>

#include "ai/assistant_service.hpp"
#include "ai/assistant_settings.hpp"
#include "i18n/language.hpp"
#include "store/core/store.hpp"
#include "ui/assistant/assistant_screen.hpp"
#include "ui/assistant/purchase_image_import.hpp"
#include "ui/common/outside_services.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {

namespace {

// The quick dialog asks in one line and gets one reply: reads run at once, changes are described and left to
// the full section, where the user previews and confirms them.
class WindowAssistant : public AssistantService {
public:
    explicit WindowAssistant(WindowContext& context) : m_context(context) {}

    // Reads the settings at each call, so a change takes effect without building the assistant
    // again. Both conditions match the "enabled and ready" state of the section.
    bool configured() const override {
        ai::AssistantSettings settings = ai::AssistantSettings::read(*m_context.db);
        return settings.enabled && !settings.api_key.empty();
    }

    // Does all its work in the calling thread and returns one reply, without keeping a pending
    // command. Training phrases are answered first, the longer ones before "train", which they
    // contain; other text is classified and then explained, described or executed.
    std::string ask(const std::string& text) override {
        ai::AssistantService service(*m_context.db);
        const bool english = i18n::is_english();
        if (ai_has(text, {"تدريب شامل", "train all", "full training"})) return service.get_full_training_program();
        if (ai_has(text, {"تدريب", "train"})) return service.get_training_brief("general");
        Json request = service.classify_command(text);
        const std::string action = request.value("action", "explain_only");
        const ai::AssistantUser who = user();
        if (action == "explain_only") {
            std::string reply = request.value(english ? "assistant_reply_en" : "assistant_reply_ar", std::string());
            return reply.empty() ? request.value("raw", std::string()) : reply;
        }
        Json plan = service.create_execution_plan(request, who, m_context.current_view);
        // Stops with a preview when the plan forbids immediate execution and the action is not a
        // listed read. "sales_summary" therefore runs even if can_execute_now is false, while an
        // unlisted action runs here when the flag is true.
        if (!plan.value("can_execute_now", false) && !is_read(action))
            return plan.value("preview", std::string()) + "\n" +
                   (english ? "Open the assistant section to review and execute this command."
                            : "افتح قسم المساعد لمراجعة هذا الأمر وتنفيذه.");
        // Reads carry no change: asking is the user's consent to see them.
        Json result = service.execute_action(request, who, ai::Approval{true, std::nullopt});
        return result.value("message", std::string());
    }

    // Turns the service's JSON alerts into the window's own type; a missing field becomes an empty
    // string.
    std::vector<AssistantAlert> get_proactive_alerts(int limit) override {
        std::vector<AssistantAlert> alerts;
        for (const Json& alert : ai::AssistantService(*m_context.db).get_proactive_alerts(user(), limit))
            alerts.push_back({alert.value("key", std::string()), alert.value("message", std::string()), alert.value("level", std::string())});
        return alerts;
    }

private:
    // Compares exact bytes, case included: "Train" does not match "train" and goes on to the
    // classifier.
    static bool ai_has(const std::string& text, std::initializer_list<const char*> words) {
        for (const char* word : words)
            if (text.find(word) != std::string::npos) return true;
        return false;
    }
    // A fixed list of actions that ask() may run regardless of the plan. Add a name here only if
    // the action changes nothing; a new read left out is treated like a change.
    static bool is_read(const std::string& action) {
        return action == "customer_account" || action == "sales_summary" || action == "reorder_brain" || action == "fraud_guard" ||
               action == "cashflow_90d" || action == "kitchen_optimizer" || action == "explain_business_health" ||
               action == "banks_ai" || action == "bank_reconciliation_ai" || action == "vouchers_ai" ||
               action == "project_profitability_ai" || action == "stock_anomalies_ai" || action == "aging_ai" ||
               action == "gift_cards";
    }
    ai::AssistantUser user() const { return window_user(m_context); }

    // Held by reference, so the window context must outlive this assistant and every shared
    // pointer to it.
    WindowContext& m_context;
};

}  // namespace

// With nobody logged in the role is empty, while the actor still comes from the context.
ai::AssistantUser window_user(const WindowContext& context) {
    ai::AssistantUser who;
    who.actor = context.actor();
    who.role = context.current_user ? context.current_user->role : std::string();
    return who;
}

// Has to run before the "gemini_assistant" section is opened, as the factory registered here
// creates it. It also installs the purchase image import.
void register_assistant_screens() {
    register_screen("gemini_assistant", [](const ScreenArgs& args) -> Screen* { return new assistant::AssistantScreen(args); });
    assistant::install_purchase_image_import();
}

std::shared_ptr<AssistantService> make_window_assistant(WindowContext& context) {
    return std::make_shared<WindowAssistant>(context);
}

}  // namespace orvessa::ui
