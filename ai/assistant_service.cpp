// The assistant service: classifying, planning and executing requests.
#include "ai/assistant_service.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "ai/action_context.hpp"
#include "ai/action_journal.hpp"
#include "ai/action_table.hpp"
#include "ai/actions.hpp"
#include "ai/assistant_settings.hpp"
#include "ai/assistant_text.hpp"
#include "ai/command_rules.hpp"
#include "ai/model_client.hpp"
#include "ai/prompts.hpp"
#include "store/core/clock.hpp"
#include "store/core/errors.hpp"
#include "store/core/row_values.hpp"
#include "store/core/store.hpp"
#include "store/core/text.hpp"

namespace orvessa::ai {

namespace {

std::string string_field(const Json& object, const char* key) {
    return object.is_object() && object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : std::string();
}

double round3(double value) { return std::round(value * 1000.0) / 1000.0; }

double request_confidence(const Json& request, const std::string& action, const Json& args) {
    if (request.is_object() && request.contains("confidence") && request["confidence"].is_number()) {
        double given = request["confidence"].get<double>();
        if (std::isfinite(given)) return std::clamp(given, 0.0, 1.0);
    }
    return std::clamp(local_confidence(action, args), 0.0, 1.0);
}

void strip_flags(Json& object) {
    if (!object.is_object()) return;
    object.erase("__approved");
    object.erase("approval_token");
}

bool holds_permission(const ActionContext& context, const std::string& permission) {
    if (permission.empty() || context.user.is_admin()) return true;
    try {
        return json_flag(context.call("check_permission", Json{{"role", context.user.role}, {"permission", permission}}));
    } catch (const std::exception&) {
        return false;
    }
}

bool manager_approval_required(const ActionContext& context, const std::string& action) {
    try {
        return json_flag(context.call("is_manager_approval_required", Json{{"action_code", "gemini_" + action}}));
    } catch (const std::exception&) {
        return false;
    }
}

Json refusal(const std::string& message, double confidence) {
    Json result = action_result(false, message);
    result["confidence"] = round3(confidence);
    return result;
}

std::string preview_text(const AssistantSettings& settings, const std::string& action, const Json& args, const Json& request) {
    auto say = [&](const std::string& en, const std::string& ar) { return settings.arabic() ? ar : en; };
    if (action == "add_product") {
        std::string name = arg_text(args, "name"), price = fixed(arg_number(args, "sell_price")), qty = fixed(arg_number(args, "stock_qty"));
        return say("Add product: " + name + " | Sell " + price + " | Qty " + qty,
                   "إضافة منتج: " + name + " | سعر بيع " + price + " | كمية " + qty);
    }
    if (action == "add_category") return say("Add category: " + arg_text(args, "name"), "إضافة تصنيف: " + arg_text(args, "name"));
    if (action == "update_stock") {
        double change = arg_number(args, "quantity_change");
        std::string signed_change = (change > 0 ? "+" : "") + fixed(change);
        std::string reference = arg_text(args, "product_name_or_barcode");
        return say("Update stock: " + reference + " | Change " + signed_change, "تحديث مخزون: " + reference + " | تغيير " + signed_change);
    }
    if (action == "customer_account")
        return say("Show customer balance: " + arg_text(args, "customer_name"), "عرض رصيد العميل: " + arg_text(args, "customer_name"));
    if (action == "sales_summary") return say("Show today's sales summary", "عرض ملخص مبيعات اليوم");
    if (action == "undo_last_action") return say("Undo the last reversible assistant action", "التراجع عن آخر عملية قابلة للتراجع");
    if (action == "multi_step") {
        Json steps = request.value("steps", Json::array());
        if ((!steps.is_array() || steps.empty()) && args.contains("steps")) steps = args["steps"];
        std::string n = std::to_string(steps.is_array() ? steps.size() : 0);
        return say("Multi-step plan: " + n + " steps", "خطة متعددة الخطوات: " + n + " خطوات");
    }
    if (action == "import_purchase_document") {
        Json analysis = args.value("analysis", Json::object());
        std::string supplier = analysis.is_object() ? text_of(analysis, "supplier_name") : "";
        std::string items = std::to_string(analysis.is_object() && analysis.contains("items") && analysis["items"].is_array() ? analysis["items"].size() : 0);
        return say("Import purchase document: " + supplier + " | Items " + items, "استيراد مستند مشتريات: " + supplier + " | بنود " + items);
    }
    if (!action_permission(action).empty()) return say("Run analysis: " + action, "تشغيل تحليل: " + action);
    return say("Explain only without execution", "شرح فقط بدون تنفيذ");
}

Json explain(const ActionContext& context, const Json& request) {
    std::string reply = trim_text(string_field(request, context.settings.arabic() ? "assistant_reply_ar" : "assistant_reply_en"));
    if (!reply.empty()) return action_result(true, reply);
    try {
        Json owner = context.call("get_accounting_ai_copilot", Json{{"days", 30}}).value("owner_view", Json::object());
        std::string summary = text_of(owner, context.settings.arabic() ? "summary_ar" : "summary_en");
        if (!summary.empty()) return action_result(true, summary);
    } catch (const std::exception&) {
        // the plain acknowledgement below
    }
    return action_result(true, context.say("Request received. I will provide a plain explanation.", "تم استلام الطلب وسأقدّم شرحًا مبسطًا."));
}

}  // namespace

Json without_approval_flags(Json request) {
    strip_flags(request);
    if (request.is_object() && request.contains("args")) {
        strip_flags(request["args"]);
        if (request["args"].is_object() && request["args"].contains("steps") && request["args"]["steps"].is_array())
            for (Json& step : request["args"]["steps"]) step = without_approval_flags(step);
    }
    if (request.is_object() && request.contains("steps") && request["steps"].is_array())
        for (Json& step : request["steps"]) step = without_approval_flags(step);
    return request;
}

AssistantService::AssistantService(Store& store, std::shared_ptr<ModelClient> model)
    : m_store(store), m_model(model ? std::move(model) : make_web_model_client(store)) {}

bool AssistantService::is_ready() const {
    AssistantSettings settings = AssistantSettings::read(m_store);
    return settings.enabled && (!settings.api_key.empty() || settings.api_format == "chat_completions");
}

Json AssistantService::classify_command(const std::string& text) {
    if (auto rule = match_keyword_rule(text)) {
        count_metric(m_store, "parsed_commands");
        return *rule;
    }
    if (auto local = parse_locally(text)) {
        count_metric(m_store, "parsed_commands");
        return *local;
    }
    std::string answer;
    try {
        answer = m_model->generate(command_prompt(text), std::nullopt);
    } catch (const std::exception&) {
        if (auto local = parse_locally(text)) {  // the local parse gets its second chance
            count_metric(m_store, "parsed_commands");
            return *local;
        }
        count_metric(m_store, "parse_errors");
        throw;
    }
    Json parsed = without_approval_flags(extract_json_object(answer));
    std::string action = request_action(parsed);
    Json args = request_args(parsed);
    Json steps = parsed.value("steps", Json::array());
    Json request = {{"action", action},
                    {"args", args},
                    {"steps", steps.is_array() ? steps : Json::array()},
                    {"confidence", request_confidence(parsed, action, args)},
                    {"assistant_reply_ar", string_field(parsed, "assistant_reply_ar")},
                    {"assistant_reply_en", string_field(parsed, "assistant_reply_en")},
                    {"raw", answer}};
    count_metric(m_store, "parsed_commands");
    return request;
}

Json AssistantService::context_snapshot(const AssistantUser& user, const std::string& view) {
    AssistantSettings settings = AssistantSettings::read(m_store);
    Json snapshot = {{"timestamp", iso_now()},
                     {"language", settings.language},
                     {"mode", settings.mode},
                     {"view", view},
                     {"user_id", user.actor.is_user() ? user.actor.user_id : 0},
                     {"role", user.role},
                     {"branch_id", 1},
                     {"currency", settings.currency},
                     {"today_sales", 0},
                     {"today_invoices", 0}};
    try {
        ActionContext context{m_store, user, settings, {}};
        Json summary = context.call("get_sales_summary", Json{{"start_date", today()}, {"end_date", today()}});
        snapshot["today_sales"] = number_of(summary, "total_sales");
        snapshot["today_invoices"] = summary.value("total_invoices", Json(0));
    } catch (const std::exception&) {
        // a user without the reports right still gets a plan
    }
    return snapshot;
}

Json AssistantService::create_execution_plan(const Json& raw_request, const AssistantUser& user, const std::string& current_view,
                                             const Approval& approval) {
    const Json request = without_approval_flags(raw_request);
    AssistantSettings settings = AssistantSettings::read(m_store);
    ActionContext context{m_store, user, settings, approval};
    std::string action = request_action(request);
    Json args = request_args(request);
    double confidence = request_confidence(request, action, args);
    std::string permission = action_permission(action);
    bool has_permission = holds_permission(context, permission);
    bool low = confidence < settings.min_confidence;
    bool critical = settings.critical_actions.count(action) > 0 && settings.critical_approval_required;
    bool autopilot_allowed = settings.autopilot_allowed.count(action) > 0;
    bool can_now = has_permission && !low && ((settings.mode == "autopilot" && autopilot_allowed && !critical) || approval.approved);
    return Json{{"ok", true},
                {"action", action},
                {"args", args},
                {"mode", settings.mode},
                {"critical", critical},
                {"manager_required", manager_approval_required(context, action)},
                {"permission", permission},
                {"has_permission", has_permission},
                {"autopilot_allowed", autopilot_allowed},
                {"can_execute_now", can_now},
                {"preview", preview_text(settings, action, args, request)},
                {"confidence", confidence},
                {"low_confidence", low},
                {"context", context_snapshot(user, current_view)}};
}

Json AssistantService::execute_action(const Json& request, const AssistantUser& user, const Approval& approval) {
    return execute_checked(without_approval_flags(request), user, approval, 0);
}

Json AssistantService::execute_checked(const Json& request, const AssistantUser& user, const Approval& approval, int depth) {
    AssistantSettings settings = AssistantSettings::read(m_store);
    ActionContext context{m_store, user, settings, approval};
    const std::string action = request_action(request);
    const Json args = request_args(request);
    const double confidence = request_confidence(request, action, args);

    // 1. The user's rights (the store checks them again on every operation it runs).
    std::string permission = action_permission(action);
    if (!holds_permission(context, permission)) {
        Json result = refusal(context.say("You don't have permission for this action.", "لا تملك صلاحية لتنفيذ هذا الإجراء."), confidence);
        result["permission"] = permission;
        return result;
    }
    // 2-4. Reviews that the user's own Execute answers.
    if (!approval.approved) {
        std::string reason;
        if (confidence < settings.min_confidence)
            reason = context.say("Low confidence for this command (" + fixed(confidence) + "). Review then execute.",
                                 "ثقة منخفضة في فهم الأمر (" + fixed(confidence) + "). راجع ثم نفّذ.");
        else if (settings.mode == "copilot" && is_catalog_change(action))
            reason = context.say("Copilot mode: review the action then press Execute.", "وضع Copilot: راجع الأمر ثم اضغط تنفيذ.");
        else if (is_catalog_change(action) && settings.critical_actions.count(action) && settings.critical_approval_required)
            reason = context.say("This is a critical change and requires approval before execution.",
                                 "هذا تغيير حرج ويتطلب موافقة قبل التنفيذ.");
        if (!reason.empty()) {
            Json result = refusal(reason, confidence);
            result["requires_approval"] = true;
            return result;
        }
    }
    // 5. A manager's approval, for the actions the store lists as needing one.
    if (!user.is_admin() && may_need_manager_approval(action) && manager_approval_required(context, action)) {
        const std::string code = "gemini_" + action;
        const Json payload = {{"action", action}, {"args", args}};
        std::string token = trim_text(approval.manager_token.value_or(""));
        try {
            if (token.empty()) {
                Json issued = context.call("request_manager_approval", Json{{"action_code", code},
                                                                            {"payload", payload},
                                                                            {"requested_by", opt_json(user.document_user_id())},
                                                                            {"ttl_minutes", 30}});
                Json result = refusal(context.say("This action requires manager approval. Approval request created.",
                                                  "يتطلب هذا الأمر اعتماد مدير. تم إنشاء طلب اعتماد."), confidence);
                result["requires_manager_approval"] = true;
                result["approval_token"] = issued;
                return result;
            }
            // The approval must be for this very request before it is spent.
            Json looked = context.call("validate_manager_approval", Json{{"approval_token", token}, {"action_code", code}, {"consume", false}});
            std::string reason;
            if (!looked.is_array() || looked.size() < 2 || !json_flag(looked[0])) {
                reason = looked.is_array() && looked.size() > 1 ? json_text(looked[1]) : "invalid";
            } else {
                Json approved_payload = Json::parse(text_of(looked[1], "payload_json"), nullptr, false);
                if (approved_payload != payload) reason = "Approval token was given for another request";
            }
            if (reason.empty()) {
                Json spent = context.call("validate_manager_approval", Json{{"approval_token", token}, {"action_code", code}, {"consume", true}});
                if (!spent.is_array() || spent.size() < 2 || !json_flag(spent[0]))
                    reason = spent.is_array() && spent.size() > 1 ? json_text(spent[1]) : "invalid";
            }
            if (!reason.empty())
                return refusal(context.say("Manager approval failed: " + reason, "فشل اعتماد المدير: " + reason), confidence);
        } catch (const UserError& error) {
            return refusal(context.say("Manager approval failed: ", "فشل اعتماد المدير: ") + error.what(), confidence);
        }
    }
    // 6. The action.
    if (action == "multi_step") {
        if (depth > 0) return refusal(context.say("A plan cannot contain another plan.", "لا يمكن أن تحتوي الخطة على خطة أخرى."), confidence);
        Json steps = request.value("steps", Json::array());
        if ((!steps.is_array() || steps.empty()) && args.contains("steps")) steps = args["steps"];
        return execute_steps(steps, user, approval, depth + 1);
    }
    const auto started = std::chrono::steady_clock::now();
    Json result;
    try {
        if (auto done = run_catalog_action(context, action, args)) result = *done;
        else if (auto read = run_analysis_action(context, action, args)) result = *read;
        else result = explain(context, request);
    } catch (const PermissionDenied& error) {
        count_metric(m_store, "failed_actions");
        Json denied = refusal(context.say("You don't have permission for this action.", "لا تملك صلاحية لتنفيذ هذا الإجراء.") +
                                  " (" + error.what() + ")", confidence);
        denied["permission"] = permission;
        return denied;
    } catch (const std::exception& error) {
        count_metric(m_store, "failed_actions");
        return refusal(error.what(), confidence);
    }
    result["confidence"] = round3(confidence);
    if (result.value("ok", false)) {
        count_metric(m_store, "executed_actions");
        if (!approval.approved) count_metric(m_store, "auto_executed");
        record_execution_time(m_store, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    return result;
}

Json AssistantService::execute_plan(const Json& steps, const AssistantUser& user, const Approval& approval) {
    Json clean = steps;
    if (clean.is_array())
        for (Json& step : clean) step = without_approval_flags(step);
    return execute_steps(clean, user, approval, 1);
}

Json AssistantService::execute_steps(const Json& steps, const AssistantUser& user, const Approval& approval, int depth) {
    AssistantSettings settings = AssistantSettings::read(m_store);
    ActionContext context{m_store, user, settings, approval};
    if (!steps.is_array() || steps.empty()) return action_result(false, context.say("Plan is empty.", "الخطة فارغة."));
    Json done = Json::array();
    std::vector<std::string> reversible;  // history entries of this plan, oldest first

    auto roll_back = [&]() {
        Json undone = Json::array();
        Json history = read_history(m_store);
        for (auto id = reversible.rbegin(); id != reversible.rend(); ++id) {
            for (const Json& entry : history) {
                if (!entry.is_object() || entry.value("action_id", "") != *id) continue;
                try {
                    undone.push_back(undo_history_entry(context, entry));
                } catch (const std::exception& error) {
                    undone.push_back(action_result(false, error.what()));
                }
            }
        }
        return undone;
    };

    for (size_t i = 0; i < steps.size(); ++i) {
        const Json& step = steps[i];
        const std::string number = std::to_string(i + 1);
        Json result;
        if (!step.is_object()) {
            result = action_result(false, context.say("Invalid step at " + number + ".", "خطوة غير صالحة رقم " + number + "."));
        } else {
            std::string action = request_action(step);
            Json args = request_args(step);
            Json request = {{"action", action}, {"args", args}, {"confidence", request_confidence(step, action, args)}};
            result = execute_checked(request, user, approval, depth);
        }
        if (!result.value("ok", false)) {
            Json plan = action_result(false, context.say("Plan failed at step " + number + ". Previous steps were rolled back.",
                                                         "فشلت الخطة عند الخطوة " + number + ". تم التراجع عن الخطوات السابقة."));
            plan["failed_step"] = i + 1;
            plan["details"] = result;
            plan["rolled_back"] = roll_back();
            for (const char* flag : {"requires_approval", "requires_manager_approval", "approval_token", "permission"})
                if (result.contains(flag)) plan[flag] = result[flag];
            return plan;
        }
        if (result.contains("action_id")) reversible.push_back(result["action_id"].get<std::string>());
        done.push_back(Json{{"step", i + 1}, {"action", request_action(step)}, {"result", result}});
    }
    count_metric(m_store, "executed_actions");
    count_metric(m_store, "auto_executed");
    Json result = action_result(true, context.say("Plan executed successfully (" + std::to_string(steps.size()) + " steps).",
                                                  "تم تنفيذ الخطة بنجاح (" + std::to_string(steps.size()) + " خطوات)."));
    result["steps"] = done;
    return result;
}

Json AssistantService::get_ai_observability_snapshot() { return metrics_snapshot(m_store); }

}  // namespace orvessa::ai
