// What every back-office screen shares: the store called as the logged-in user on a worker thread with a busy
// bar meanwhile, refusals shown in the snack bar in the current language, the rights of the user, and the look.
#pragma once
#include <QWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>  // StoreCall holds its arguments by value

#include "store/core/json.hpp"
#include "ui/common/screen.hpp"

class QDate;
class QDateEdit;
class QHBoxLayout;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QLabel;

namespace orvessa::i18n {
class TextBindings;
}

namespace orvessa::ui {

struct WindowContext;

// One store call: operation name, positional arguments and named ones.
struct StoreCall {
    std::string name;
    Json args;
    Json kwargs;
};

class BackofficeScreen : public Screen {
    Q_OBJECT
public:
    BackofficeScreen(const ScreenArgs& args, const char* object_name);

    WindowContext& context() const { return m_context; }
    // Runs the calls in order on a worker; `done` gets their results on the UI thread. A refusal goes to the
    // snack bar (and to `failed` when given) and `done` is not called.
    void run_calls(std::vector<StoreCall> calls, std::function<void(const Json& results)> done,
                   std::function<void(const QString& message)> failed = {});
    // Any work on a worker with the busy bar shown; `work` returns what `done` gets.
    void run_work(std::function<Json()> work, std::function<void(const Json&)> done,
                  std::function<void(const QString& message)> failed = {});
    int loads_running() const { return m_running; }
    // The rights this screen's buttons depend on, read once when it opens; `then` runs when they are known.
    void load_rights(std::vector<std::string> keys, std::function<void()> then);
    bool may(const std::string& key) const { return m_rights.count(key) > 0; }

protected:
    i18n::TextBindings& texts() const { return *m_texts; }
    QVBoxLayout* body() const { return m_body; }
    // A bold title line at the top of the screen.
    QLabel* add_title(const std::string& arabic, const std::string& english);
    // An action button in both languages, hidden until the screen knows the user may use it.
    QPushButton* action_button(const char* name, const char* arabic, const char* english, const char* variant);
    // A button in both languages, shown at the end of `row`.
    QPushButton* row_button(QHBoxLayout* row, const char* name, const char* arabic, const char* english,
                            const char* variant);
    // A day field ("yyyy-MM-dd", with a calendar) at the end of `row`.
    QDateEdit* row_date_field(QHBoxLayout* row, const char* name, const QDate& value);

private:
    void set_busy(int delta);

    WindowContext& m_context;
    i18n::TextBindings* m_texts;
    QVBoxLayout* m_body;
    QProgressBar* m_busy;
    int m_running = 0;
    std::set<std::string> m_rights;
};

// The text of a refusal in the current language (the store's English wording when it has one).
QString refusal_text(const std::exception& error);
// The current branch of the window (the user's branch, else 1).
int64_t current_branch_id(const WindowContext& context);

}  // namespace orvessa::ui
