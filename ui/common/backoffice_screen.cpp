// Worker calls with a busy bar, refusals in the snack bar, rights read once.
#include "ui/common/backoffice_screen.hpp"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <nlohmann/json.hpp>

#include "i18n/language.hpp"
#include "i18n/qt/text_bindings.hpp"
#include "store/core/errors.hpp"
#include "store/core/store.hpp"
#include "ui/common/backoffice_style.hpp"
#include "ui/common/background.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::ui {

QString refusal_text(const std::exception& error) {
    if (auto* refused = dynamic_cast<const UserError*>(&error)) {
        if (i18n::is_english() && !refused->english().empty()) return qs(refused->english());
        return tr_text(refused->what());
    }
    return tr_text(error.what());
}

int64_t current_branch_id(const WindowContext& context) {
    if (context.current_branch && *context.current_branch > 0) return *context.current_branch;
    if (context.current_user && context.current_user->branch_id && *context.current_user->branch_id > 0)
        return *context.current_user->branch_id;
    return 1;
}

BackofficeScreen::BackofficeScreen(const ScreenArgs& args, const char* object_name)
    : m_context(args.context), m_texts(new i18n::TextBindings(this)) {
    setObjectName(object_name);
    setStyleSheet(backoffice_style_sheet());
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_busy = new QProgressBar(this);
    m_busy->setObjectName("busy_indicator");
    m_busy->setRange(0, 0);  // a moving bar: the length of a load is not known
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(4);
    m_busy->hide();
    m_body->addWidget(m_busy);
}

QPushButton* BackofficeScreen::action_button(const char* name, const char* arabic, const char* english,
                                            const char* variant) {
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    bind_pair(texts(), button, "text", arabic, english);
    set_variant(button, variant);
    button->hide();
    return button;
}

QPushButton* BackofficeScreen::row_button(QHBoxLayout* row, const char* name, const char* arabic,
                                         const char* english, const char* variant) {
    QPushButton* button = action_button(name, arabic, english, variant);
    button->show();
    row->addWidget(button);
    return button;
}

QDateEdit* BackofficeScreen::row_date_field(QHBoxLayout* row, const char* name, const QDate& value) {
    auto* field = new QDateEdit(value, this);
    field->setObjectName(name);
    field->setDisplayFormat("yyyy-MM-dd");
    field->setCalendarPopup(true);
    field->setFixedWidth(150);
    row->addWidget(field);
    return field;
}

QLabel* BackofficeScreen::add_title(const std::string& arabic, const std::string& english) {
    auto* title = new QLabel(this);
    title->setObjectName("screen_title");
    bind_pair(texts(), title, "text", arabic, english);
    m_body->addWidget(title);
    return title;
}

void BackofficeScreen::set_busy(int delta) {
    m_running += delta;
    m_busy->setVisible(m_running > 0);
}

void BackofficeScreen::run_work(std::function<Json()> work, std::function<void(const Json&)> done,
                                std::function<void(const QString&)> failed) {
    set_busy(+1);
    run_in_background(this, [this, work = std::move(work), done = std::move(done),
                             failed = std::move(failed)]() -> std::function<void()> {
        auto result = std::make_shared<Json>();
        auto message = std::make_shared<QString>();
        try {
            *result = work();
        } catch (const std::exception& error) {
            *message = refusal_text(error);
        }
        return [this, result, message, done, failed] {
            set_busy(-1);
            if (!message->isEmpty()) {
                show_snack(this, *message, SnackKind::Failure);
                if (failed) failed(*message);
                return;
            }
            if (done) done(*result);
        };
    });
}

void BackofficeScreen::run_calls(std::vector<StoreCall> calls, std::function<void(const Json&)> done,
                                 std::function<void(const QString&)> failed) {
    Store* store = m_context.db;
    Actor actor = m_context.actor();
    run_work(
        [store, actor, calls = std::move(calls)]() -> Json {
            Json results = Json::array();
            for (const StoreCall& call : calls)
                results.push_back(store->call(actor, call.name, call.args.is_null() ? Json::array() : call.args,
                                              call.kwargs.is_null() ? Json::object() : call.kwargs));
            return results;
        },
        std::move(done), std::move(failed));
}

void BackofficeScreen::load_rights(std::vector<std::string> keys, std::function<void()> then) {
    const std::string role = m_context.current_user ? m_context.current_user->role : "cashier";
    std::vector<StoreCall> calls;
    for (const std::string& key : keys) calls.push_back({"check_permission", Json::array({role, key}), {}});
    run_calls(std::move(calls), [this, keys, then = std::move(then)](const Json& results) {
        for (size_t i = 0; i < keys.size(); ++i)
            if (results[i] == true) m_rights.insert(keys[i]);
        if (then) then();
    });
}

}  // namespace orvessa::ui
