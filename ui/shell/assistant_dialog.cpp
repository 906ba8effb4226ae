// Quick assistant dialog; the replies come from the AssistantService on a background thread.
#include "ui/shell/assistant_dialog.hpp"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "i18n/language.hpp"
#include "store/core/store.hpp"
#include "ui/common/background.hpp"
#include "ui/common/outside_services.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {

// Shows a small chat with the assistant beside the main window. Typed text goes through send() to
// process(), which logs the question, asks the service in the background and logs the reply when
// it arrives; the training button enters at process() directly. All messages, the dialog's own
// notices included, pass through add_entry(), which keeps m_entries and the visible list.
AssistantDialog::AssistantDialog(Store& db, std::shared_ptr<AssistantService> service,
                                 std::function<std::string()> current_view, std::function<void()> open_full_section,
                                 QWidget* parent)
    : QDialog(parent), m_db(db), m_service(std::move(service)), m_current_view(std::move(current_view)) {
    setObjectName("assistant_dialog");
    // Not modal, so the rest of the program stays usable while the dialog is open.
    setModal(false);
    resize(560, 520);
    setWindowTitle(pair_text("مساعد Gemini", "Gemini Assistant"));
    auto* layout = new QVBoxLayout(this);
    m_log = new QListWidget(this);
    m_log->setObjectName("assistant_log");
    m_log->setWordWrap(true);
    layout->addWidget(m_log, 1);
    layout->addWidget(new QLabel("Gemini", this));
    m_input = new QPlainTextEdit(this);
    m_input->setObjectName("assistant_input");
    m_input->setPlaceholderText(pair_text("اكتب سؤالك أو أمرك", "Ask anything"));
    // Keeps the input between two and four text lines high; a line spacing of 16 gives 44 to 76
    // pixels.
    int line = m_input->fontMetrics().lineSpacing();
    m_input->setMinimumHeight(2 * line + 12);
    m_input->setMaximumHeight(4 * line + 12);
    layout->addWidget(m_input);
    auto* buttons = new QGridLayout;
    auto add = [&](int row, int column, const char* name, const char* ar, const char* en, std::function<void()> act) {
        auto* button = new QPushButton(pair_text(ar, en), this);
        button->setObjectName(name);
        connect(button, &QPushButton::clicked, this, [act] { act(); });
        buttons->addWidget(button, row, column);
    };
    add(0, 0, "assistant_execute", "تنفيذ الأمر", "Execute", [this] { execute_pending(); });
    add(0, 1, "assistant_voice", "تفعيل الصوت", "Voice", [this] { voice(); });
    add(0, 2, "assistant_training", "تدريب شامل", "Full Training",
        [this] { process(i18n::is_english() ? "train all" : "تدريب شامل"); });
    add(1, 0, "assistant_send", "إرسال", "Send", [this] { send(); });
    // Holds its own copy of the callback, as the constructor's parameter is gone by the time of a
    // click.
    add(1, 1, "assistant_open_full", "فتح القسم الكامل", "Open full section", [this, open_full_section] {
        open_full_section();
        close();
    });
    add(1, 2, "assistant_close", "إغلاق", "Close", [this] { close(); });
    layout->addLayout(buttons);
}

void AssistantDialog::set_input(const QString& text) { m_input->setPlainText(text); }

// Old entries leave from the front: a 61st message drops the first from m_entries. takeItem()
// hands the list item over to the caller, so it has to be deleted here.
void AssistantDialog::add_entry(const std::string& text, bool mine) {
    m_entries.push_back({text, mine});
    while (m_entries.size() > 60) m_entries.pop_front();
    while (m_log->count() > 60) delete m_log->takeItem(0);
    // Giving the list as parent both appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(qs(text), m_log);
    item->setBackground(mine ? theme_colours().own_message : theme_colours().reply_message);
    m_log->scrollToBottom();
}

// Text of nothing but spaces is ignored and stays in the input; otherwise the box is emptied
// before the request starts.
void AssistantDialog::send() {
    QString text = m_input->toPlainText().trimmed();
    if (text.isEmpty()) return;
    m_input->clear();
    process(utf8(text));
}

void AssistantDialog::process(const std::string& text) {
    add_entry(text, true);
    // Every request, training ones included, goes to the assistant; the stand-in answers that it is not set up.
    auto service = m_service;
    // The job holds its own shared pointer, which keeps the service alive while ask() runs.
    // Widgets are touched only in the function it returns, because Qt widgets belong to the GUI
    // thread.
    run_in_background(this, [this, service, text]() -> std::function<void()> {
        std::string reply;
        try {
            reply = service->ask(text);
        } catch (const std::exception& error) {
            // A failed request appears in the chat as a reply with the error's text, so the
            // question does not stay unanswered.
            reply = error.what();
        }
        return [this, reply] { add_entry(reply, false); };
    });
}

void AssistantDialog::execute_pending() {
    // Nothing the stand-in assistant answers is ever an action, so there is never one waiting.
    add_entry(utf8(pair_text("لا يوجد أمر جاهز للتنفيذ.", "No pending action.")), false);
}

void AssistantDialog::voice() {
    // A missing setting counts as off; only "1" gets past this check.
    if (m_db.get_setting("gemini_voice_enabled", "0").value_or("0") != "1") {
        add_entry(utf8(pair_text("الإدخال الصوتي غير مفعل من الإعدادات.", "Voice input is disabled in settings.")), false);
        return;
    }
    add_entry(utf8(pair_text("الإدخال الصوتي غير مثبت على هذا الجهاز.", "Voice input is not installed on this device.")),
              false);
}

}  // namespace orvessa::ui
