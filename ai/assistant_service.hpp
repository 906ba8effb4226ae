// The assistant: a user's words become an action request (keyword rules and local parsers first, the model
// otherwise), a plan says whether it may run now, and execution runs it through the store's operations as
// the acting user, with copilot review, critical changes, manager approval, history and undo.
// Stateless apart from the store: settings, history and metrics live in the settings table. Every call may
// block on the network or the store: callers run it on a worker thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ai/assistant_user.hpp"
#include "store/core/json.hpp"

namespace orvessa {
class Store;
}

namespace orvessa::ai {

class ModelClient;

class AssistantService {
public:
    // Without a model client the web API configured in the settings is used.
    explicit AssistantService(Store& store, std::shared_ptr<ModelClient> model = nullptr);

    // The web model may be called: enabled, and a key given (a chat-completions server may need none).
    bool is_ready() const;

    // An action request: action, args, steps, confidence, assistant_reply_ar/en, raw. Approval flags a model
    // wrote anywhere in it are removed. Throws when the model fails and no local rule matches.
    Json classify_command(const std::string& text);

    // What would happen: permission, critical, manager approval, mode, preview, confidence. Runs nothing.
    Json create_execution_plan(const Json& request, const AssistantUser& user, const std::string& current_view,
                               const Approval& approval = {});

    // Runs the request when every check passes; refusals are answers with ok false, failures of the store's
    // operations are answers with ok false and the store's message.
    Json execute_action(const Json& request, const AssistantUser& user, const Approval& approval = {});

    // Runs steps in order; when one fails, the reversible steps already done are undone, newest first.
    Json execute_plan(const Json& steps, const AssistantUser& user, const Approval& approval = {});

    // Reads a photographed purchase document through the model. Throws on failure.
    Json analyze_purchase_document_image(const std::string& image_path, const std::string& supplier_name = "");
    // Books an analysis as a purchase (supplier and products created when missing and allowed).
    Json apply_purchase_document_analysis(const Json& analysis, const AssistantUser& user, int64_t branch_id = 1,
                                          bool auto_create_supplier = true, bool auto_create_products = true);

    // Up to `limit` (at least 1) alerts {key, level, message}; checks the user may not run are skipped.
    Json get_proactive_alerts(const AssistantUser& user, int limit = 5);

    std::string get_training_brief(const std::string& section);
    std::string get_full_training_program();
    Json get_ai_observability_snapshot();

private:
    Json execute_checked(const Json& request, const AssistantUser& user, const Approval& approval, int depth);
    Json execute_steps(const Json& steps, const AssistantUser& user, const Approval& approval, int depth);
    Json context_snapshot(const AssistantUser& user, const std::string& view);

    Store& m_store;
    std::shared_ptr<ModelClient> m_model;
};

// A model's request with every `__approved` and `approval_token` removed (top level, args, each step's args):
// consent comes from the user, never from the model's answer.
Json without_approval_flags(Json request);

}  // namespace orvessa::ai
