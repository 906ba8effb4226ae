// The assistant section: chat, preview, confidence, Execute and Cancel; every assistant call runs on a worker.
#include "ui/assistant/assistant_screen.hpp"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ai/assistant_service.hpp"
#include "ai/assistant_settings.hpp"
#include "ai/assistant_text.hpp"
#include "i18n/language.hpp"
#include "store/core/store.hpp"
#include "ui/assistant/assistant_screens.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui::assistant {

namespace {

// Stops at the first phrase that matches and returns false for an empty list. Matching goes
// through ai::contains_folded, so submit() can pass its phrases in one plain form.
bool contains_any(const std::string& text, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (ai::contains_folded(text, word)) return true;
    return false;
}

// Actions the screen previews with their confidence before running them.
bool previewed(const std::string& action) {
    // An empty action counts as plain talk, like "explain_only", so submit() answers it with text
    // and builds no pending command from it.
    return action != "explain_only" && !action.empty();
}

// Reads a string out of JSON without throwing: a value that is no object, a missing key, or a null
// or number under the key all give an empty string. The contains() test has to come before the
// const operator[], which must not be used with an absent key.
std::string text_field(const Json& object, const char* key) {
    return object.is_object() && object.contains(key) && object[key].is_string() ? object[key].get<std::string>() : std::string();
}

}  // namespace

// Builds the section from top to bottom: status, chat, preview, pending row, input, buttons.
// Widgets shown in two languages get their texts through bind_pair, while the pending row starts
// hidden and is controlled later by make_pending(), show_result(), execute_pending() and
// cancel_pending().
AssistantScreen::AssistantScreen(const ScreenArgs& args) : BackofficeScreen(args, "assistant_screen") {
    add_title("مساعد Gemini", "Gemini Assistant");
    m_status = new QLabel(this);
    m_status->setObjectName("assistant_status");
    body()->addWidget(m_status);

    m_chat = new QListWidget(this);
    m_chat->setObjectName("assistant_chat");
    m_chat->setWordWrap(true);
    m_chat->setSpacing(4);
    // The stretch of 1 gives the chat the spare height; the other rows keep their own size.
    body()->addWidget(m_chat, 1);

    auto* preview_row = new QHBoxLayout;
    m_preview = new QLabel(this);
    m_preview->setObjectName("assistant_preview");
    m_preview->setWordWrap(true);
    m_confidence = new QLabel(this);
    m_confidence->setObjectName("assistant_confidence");
    set_variant(m_confidence, "caption");
    preview_row->addWidget(m_preview, 1);
    preview_row->addWidget(m_confidence);
    body()->addLayout(preview_row);

    auto* pending_row = new QHBoxLayout;
    m_token = new QLineEdit(this);
    m_token->setObjectName("assistant_approval_token");
    bind_pair(texts(), m_token, "placeholderText", "رمز اعتماد المدير (عند طلبه)", "Manager approval token (when asked)");
    // Stays hidden until show_result() receives a request for manager approval.
    m_token->setVisible(false);
    pending_row->addWidget(m_token, 1);
    m_execute = row_button(pending_row, "assistant_execute_command", "تنفيذ الأمر", "Execute command", "primary");
    m_cancel = row_button(pending_row, "assistant_cancel_command", "إلغاء الأمر", "Cancel command", "");
    // Execute and Cancel are visible exactly while m_pending holds a request. Code that sets or
    // resets m_pending must switch both buttons with it.
    m_execute->setVisible(false);
    m_cancel->setVisible(false);
    connect(m_execute, &QPushButton::clicked, this, [this] { execute_pending(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancel_pending(); });
    body()->addLayout(pending_row);

    m_input = new QPlainTextEdit(this);
    m_input->setObjectName("assistant_command_input");
    bind_pair(texts(), m_input, "placeholderText", "اكتب أمرك", "Type your command");
    bind_pair(texts(), m_input, "toolTip", "مثال: أضف منتج قهوة سعر 12 باركود 123", "Example: add product coffee price 12 barcode 123");
    // Room for four lines of text plus 14 pixels for the frame and margins: a line spacing of 16
    // gives 4 * 16 + 14 = 78.
    m_input->setMaximumHeight(4 * m_input->fontMetrics().lineSpacing() + 14);
    // Lets eventFilter() see key presses before the text box does, which is how Enter sends
    // instead of adding a line.
    m_input->installEventFilter(this);
    body()->addWidget(m_input);
    auto* hint = new QLabel(this);
    bind_pair(texts(), hint, "text", "مثال: أضف منتج قهوة سعر 12 باركود 123", "Example: add product coffee price 12 barcode 123");
    set_variant(hint, "caption");
    body()->addWidget(hint);

    auto* buttons = new QHBoxLayout;
    connect(row_button(buttons, "assistant_send", "إرسال", "Send", "primary"), &QPushButton::clicked, this, [this] { send(); });
    connect(row_button(buttons, "assistant_voice", "أمر صوتي مباشر", "Live voice command", ""), &QPushButton::clicked, this,
            [this] { voice(false); });
    // Sends the phrase as if the user had typed it. Both language forms must stay in the first
    // phrase list of submit(), otherwise the button's text would go on to later checks and the
    // classifier.
    connect(row_button(buttons, "assistant_full_training", "تدريب شامل", "Full training", ""), &QPushButton::clicked, this,
            [this] { submit(utf8(pair_text("تدريب شامل", "full training"))); });
    connect(row_button(buttons, "assistant_purchase_image", "صورة مشتريات", "Purchase image", ""), &QPushButton::clicked, this,
            [this] { import_purchase_image(); });
    connect(row_button(buttons, "assistant_listen", "بدء الاستماع المستمر", "Start continuous listening", ""), &QPushButton::clicked,
            this, [this] { voice(true); });
    body()->addLayout(buttons);

    refresh_status();
    // Takes over a prefilled command on the first opening too, not just when the screen is shown
    // again.
    on_reopen();
}

// Built anew from the window context at each call. Callers take it before starting a worker and
// hand over the copy, so the worker does not read the window's context.
ai::AssistantUser AssistantScreen::user() const { return window_user(context()); }

// Moves a command left in the window context into the input box, replacing what stood there, and
// does not send it. Clearing the prefill afterwards keeps the next reopening from inserting the
// same text again.
void AssistantScreen::on_reopen() {
    refresh_status();
    if (!context().gemini_prefill.empty()) {
        m_input->setPlainText(qs(context().gemini_prefill));
        context().gemini_prefill.clear();
    }
}

bool AssistantScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tests the Shift bit alone, because the keypad's Enter arrives with a keypad modifier of
        // its own. Shift+Enter falls through to the text box and makes a new line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            send();
            // Reports the key as handled, so the text box does not also insert a line break after
            // the input was cleared.
            return true;
        }
    }
    return BackofficeScreen::eventFilter(watched, event);
}

// Reads the settings on a worker and updates the label in the callback. The work holds the
// window's Store by reference, so the store has to outlive it.
void AssistantScreen::refresh_status() {
    Store& store = *context().db;
    run_work(
        [&store]() -> Json {
            ai::AssistantSettings settings = ai::AssistantSettings::read(store);
            // Passes on whether a key exists, not the key itself, since the label needs no more
            // than that.
            return {{"enabled", settings.enabled}, {"key", !settings.api_key.empty()}, {"model", settings.model}};
        },
        [this](const Json& state) {
            const ThemeColours& colours = theme_colours();
            QString text;
            // The warning colour serves both states that are not ready; the ready branch alone
            // replaces it.
            QColor colour = colours.warning;
            if (state["enabled"].get<bool>() && state["key"].get<bool>()) {
                text = pair_text("الحالة: مفعل وجاهز | المودل: ", "Status: Enabled and ready | Model: ") + qs(state["model"].get<std::string>());
                colour = colours.success;
            } else if (state["enabled"].get<bool>()) {
                text = pair_text("الحالة: مفعل لكن مفتاح API غير موجود", "Status: Enabled but API key is missing");
            } else {
                text = pair_text("الحالة: غير مفعل. فعّله من الإعدادات.", "Status: Disabled. Enable from settings.");
            }
            m_status->setText(text);
            m_status->setStyleSheet("font-weight: bold; color: " + colour.name() + ";");
        });
}

// Adds one chat bubble, the user's own when `mine` is true. Empty text is ignored, so callers can
// pass an optional message unchecked. Before adding, the oldest items are removed until fewer than
// 200 remain; takeItem() gives up ownership, hence the delete.
void AssistantScreen::say(const std::string& text, bool mine) {
    if (text.empty()) return;
    while (m_chat->count() >= 200) delete m_chat->takeItem(0);
    auto* item = new QListWidgetItem(qs(text), m_chat);
    item->setBackground(mine ? theme_colours().own_message : theme_colours().reply_message);
    // Leading and trailing follow the layout direction, so the two sides of the chat swap between
    // Arabic and English layouts.
    item->setTextAlignment(mine ? Qt::AlignLeading : Qt::AlignTrailing);
    m_chat->scrollToBottom();
}

// Input of nothing but spaces returns before the box is cleared; otherwise the box is emptied
// first and the trimmed text goes to submit().
void AssistantScreen::send() {
    QString text = m_input->toPlainText().trimmed();
    if (text.isEmpty()) return;
    m_input->clear();
    submit(utf8(text));
}

// Echoes the text, then takes one of three routes: the full training program, the short training
// brief, or classification with a plan. The last route ends in a plain reply, an immediate result
// or a pending command.
void AssistantScreen::submit(const std::string& text) {
    say(text, true);
    Store& store = *context().db;
    // Must be tested before the shorter phrases: "full training" also contains "train", so with
    // the order reversed the full program could not be reached.
    if (contains_any(text, {"تدريب شامل", "train all", "full training"})) {
        run_work([&store]() -> Json { return ai::AssistantService(store).get_full_training_program(); },
                 [this](const Json& reply) { say(reply.get<std::string>()); });
        return;
    }
    if (contains_any(text, {"تدريب", "train"})) {
        run_work([&store]() -> Json { return ai::AssistantService(store).get_training_brief("general"); },
                 [this](const Json& reply) { say(reply.get<std::string>()); });
        return;
    }
    // User and view are copied before the worker starts, so planning and execution use the same
    // values even if the window moves on meanwhile.
    const ai::AssistantUser who = user();
    const std::string view = context().current_view;
    run_work(
        [&store, who, view, text]() -> Json {
            ai::AssistantService service(store);
            Json request = service.classify_command(text);
            Json plan = service.create_execution_plan(request, who, view);
            Json answer = {{"request", request}, {"plan", plan}};
            // Runs at once when the action is more than an explanation and the plan explicitly
            // allows it; a plan without the flag counts as a refusal. The "result" key is added in
            // this case alone, and the callback relies on its presence to tell an executed command
            // from a waiting one.
            if (previewed(request["action"].get<std::string>()) && plan.value("can_execute_now", false))
                answer["result"] = service.execute_action(request, who);
            return answer;
        },
        [this](const Json& answer) {
            const Json& request = answer["request"];
            const std::string action = request.value("action", "explain_only");
            if (!previewed(action)) {
                // Prefers the reply in the current language and falls back to the raw answer. If
                // both are empty, say() adds nothing.
                std::string reply = text_field(request, !i18n::is_english() ? "assistant_reply_ar" : "assistant_reply_en");
                say(reply.empty() ? text_field(request, "raw") : reply);
                return;
            }
            say(text_field(request, !i18n::is_english() ? "assistant_reply_ar" : "assistant_reply_en"));
            show_plan(request, answer["plan"]);
            if (answer.contains("result")) {
                show_result(answer["result"]);
            } else {
                make_pending(request);
            }
        },
        [this](const QString& message) { say(utf8(message)); });
}

// Fills the preview and confidence labels, then reads them back for the chat line so both show the
// same text. A confidence of 0.9 appears as 0.90, and a missing one as 0.00.
void AssistantScreen::show_plan(const Json& request, const Json& plan) {
    (void)request;
    m_preview->setText(qs(plan.value("preview", std::string())));
    m_confidence->setText(pair_text("الثقة: ", "Confidence: ") + QString::number(plan.value("confidence", 0.0), 'f', 2));
    say(utf8(m_preview->text() + " | " + m_confidence->text()));
}

// Keeps the request for execute_pending() and shows the two buttons. One request can wait at a
// time: a new one replaces the old. The shortened arguments are for the chat alone, and m_pending
// holds them in full.
void AssistantScreen::make_pending(const Json& request) {
    m_pending = request;
    std::string args = request.value("args", Json::object()).dump();
    if (args.size() > 400) args = args.substr(0, 400) + "…";
    say(utf8(pair_text("أمر مجهز: ", "Prepared command: ")) + request.value("action", std::string()) + "\n" + args + "\n" +
        utf8(pair_text("اضغط تنفيذ الأمر.", "Press Execute command.")));
    m_execute->setVisible(true);
    m_cancel->setVisible(true);
}

// Shows the message of an executed action. If a manager must approve, the returned token is put
// into the token field, from where the next execute_pending() picks it up.
void AssistantScreen::show_result(const Json& result) {
    say(text_field(result, "message"));
    if (result.value("requires_manager_approval", false)) {
        std::string token = text_field(result, "approval_token");
        say(utf8(pair_text("رمز طلب الاعتماد: ", "Approval request token: ")) + token);
        m_token->setText(qs(token));
        m_token->setVisible(true);
    }
}

// Runs the waiting request with the user's consent. The request is copied, then m_pending is reset
// and the buttons hidden before the work starts, so a second click finds nothing to run. If the
// work fails, the message goes to the chat and the request is not put back.
void AssistantScreen::execute_pending() {
    if (!m_pending) return;
    Json request = *m_pending;
    m_pending.reset();
    m_execute->setVisible(false);
    m_cancel->setVisible(false);
    // The Execute button is the user's consent; a manager token counts only when typed here or returned to it.
    ai::Approval approval{true, std::nullopt};
    QString token = m_token->text().trimmed();
    // An empty field leaves the token as nullopt, which keeps "no token given" distinct from an
    // empty token.
    if (!token.isEmpty()) approval.manager_token = utf8(token);
    Store& store = *context().db;
    const ai::AssistantUser who = user();
    run_work([&store, who, request, approval]() -> Json { return ai::AssistantService(store).execute_action(request, who, approval); },
             [this, request](const Json& result) {
                 show_result(result);
                 // Approval takes two rounds: the first Execute returns a token, show_result()
                 // fills the field and the same request becomes pending again; the second Execute
                 // sends it with that token.
                 if (result.value("requires_manager_approval", false)) {
                     make_pending(request);  // again, once the manager has approved
                 } else {
                     // Drops the used token so that it does not travel with the next command.
                     m_token->clear();
                     m_token->setVisible(false);
                 }
             },
             [this](const QString& message) { say(utf8(message)); });
}

// Drops the waiting request together with its token and preview, so nothing of it reaches a later
// command. The chat history stays.
void AssistantScreen::cancel_pending() {
    m_pending.reset();
    m_execute->setVisible(false);
    m_cancel->setVisible(false);
    m_token->clear();
    m_token->setVisible(false);
    m_preview->clear();
    m_confidence->clear();
    say(utf8(pair_text("تم إلغاء الأمر المجهز.", "Prepared command canceled.")));
}

// Chains two jobs: the first analyses the image, the second plans the import from that analysis.
// The request becomes pending after the plan has arrived. An empty path, as from a cancelled
// dialog, ends it without a message.
void AssistantScreen::import_purchase_image() {
    QString path = choose_image ? choose_image()
                                : QFileDialog::getOpenFileName(this, pair_text("صورة فاتورة المشتريات", "Purchase invoice image"), QString(),
                                                               "Images (*.jpg *.jpeg *.png *.webp *.bmp)");
    if (path.isEmpty()) return;
    say(utf8(pair_text("جاري تحليل صورة المشتريات...", "Analyzing purchase image...")));
    Store& store = *context().db;
    // Taken before the analysis, so switching branch while it runs does not redirect the import.
    // Without a current branch, branch 1 is used.
    const int64_t branch = context().current_branch.value_or(1);
    const std::string file = utf8(path);
    run_work([&store, file]() -> Json { return ai::AssistantService(store).analyze_purchase_document_image(file); },
             [this, branch](const Json& analysis) {
                 // Formats one summary line and puts "-" for an empty value, so a missing supplier
                 // reads "Supplier: -".
                 auto line = [&](const char* ar, const char* en, const std::string& value) {
                     return utf8(pair_text(ar, en)) + ": " + (value.empty() ? "-" : value);
                 };
                 std::string summary = line("المورد", "Supplier", text_field(analysis, "supplier_name")) + "\n" +
                                       line("رقم المستند", "Document no", text_field(analysis, "invoice_number")) + "\n" +
                                       line("عدد البنود", "Items", std::to_string(analysis.value("items", Json::array()).size())) + "\n" +
                                       line("الإجمالي", "Total", ai::fixed(analysis.value("total", 0.0))) + "\n" +
                                       line("الثقة", "Confidence", ai::fixed(analysis.value("confidence", 0.82)));
                 say(summary);
                 const Json warnings = analysis.value("warnings", Json::array());
                 // Shows at most five warnings: of eight, indexes 0 to 4 appear. The full list
                 // remains in the analysis carried by the request.
                 for (size_t i = 0; i < warnings.size() && i < 5; ++i) say("⚠ " + warnings[i].get<std::string>());
                 // Gives the import the same action and args fields as a classified command, so
                 // show_plan(), make_pending() and execute_pending() handle it unchanged. The
                 // fallback confidence equals the one in the summary above.
                 Json request = {{"action", "import_purchase_document"},
                                 {"args", {{"analysis", analysis}, {"branch_id", branch}}},
                                 {"confidence", analysis.value("confidence", 0.82)}};
                 run_work([&store = *context().db, who = user(), request]() -> Json {
                     return ai::AssistantService(store).create_execution_plan(request, who, "gemini_assistant");
                 },
                          [this, request](const Json& plan) {
                              show_plan(request, plan);
                              // Waits for Execute whatever the plan says; can_execute_now is not
                              // consulted for an import.
                              make_pending(request);
                          });
             },
             [this](const QString& message) { say(utf8(message)); });
}

void AssistantScreen::voice(bool continuous) {
    (void)continuous;
    Store& store = *context().db;
    // A setting that was never stored reads as "0", which leads to the disabled message below.
    run_work([&store]() -> Json { return store.get_setting("gemini_voice_enabled", std::string("0")).value_or("0"); },
             [this](const Json& enabled) {
                 if (!ai::setting_flag(enabled.get<std::string>())) {
                     say(utf8(pair_text("الإدخال الصوتي معطل من الإعدادات.", "Voice input is disabled in settings.")));
                     return;
                 }
                 // No speech recogniser is installed with the program: say so rather than pretend to listen.
                 say(utf8(pair_text("لا يوجد محرك تعرف على الكلام مثبت على هذا الجهاز؛ تم إيقاف الاستماع.",
                                    "No speech recognizer is installed on this machine; listening stopped.")));
             });
}

}  // namespace orvessa::ui::assistant
