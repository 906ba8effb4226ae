// The assistant section ("gemini_assistant"): a chat with the assistant. A command is classified on a worker,
// its preview and confidence shown, and it runs at once only when the plan allows; otherwise it waits for
// "Execute command" (the user's consent) or "Cancel command". A photographed purchase invoice becomes a
// pending purchase import the same way.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "ui/common/backoffice_screen.hpp"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace orvessa::ai {
struct AssistantUser;
}

namespace orvessa::ui::assistant {

class AssistantScreen : public BackofficeScreen {
    Q_OBJECT
public:
    explicit AssistantScreen(const ScreenArgs& args);

    void send();
    void submit(const std::string& text);
    void execute_pending();
    void cancel_pending();
    void import_purchase_image();
    void on_reopen() override;
    bool has_pending() const { return m_pending.has_value(); }
    // Picks the purchase image (a file dialog unless a test sets it).
    std::function<QString()> choose_image;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void say(const std::string& text, bool mine = false);
    void refresh_status();
    void show_plan(const Json& request, const Json& plan);
    void make_pending(const Json& request);
    void show_result(const Json& result);
    void voice(bool continuous);
    ai::AssistantUser user() const;

    QLabel* m_status = nullptr;
    QListWidget* m_chat = nullptr;
    QPlainTextEdit* m_input = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_confidence = nullptr;
    QLineEdit* m_token = nullptr;
    QPushButton* m_execute = nullptr;
    QPushButton* m_cancel = nullptr;
    std::optional<Json> m_pending;
};

}  // namespace orvessa::ui::assistant
