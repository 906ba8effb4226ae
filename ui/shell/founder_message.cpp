// The founder message dialog: star badge, title, body, Close / Continue.
#include "ui/shell/founder_message.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "store/core/store.hpp"
#include "store/core/row_values.hpp"
#include "ui/common/ui_text.hpp"
#include "store/core/log.hpp"

namespace orvessa::ui {

// Builds a modal thank-you dialog and opens it after login when it is due for the user. The check
// looks first at a one-time flag in the window context and asks the store only when that flag is
// off. Both buttons run the callback handed to the dialog, which records the message as seen for
// that user, and then close it. Dismissing the dialog another way, such as with Escape, records
// nothing. Store errors on both paths are logged, so they disturb neither the login nor the
// closing of the dialog.
FounderMessage::FounderMessage(std::function<void()> seen, QWidget* parent) : QDialog(parent) {
    setObjectName("founder_message");
    setModal(true);
    setFixedWidth(700);
    setWindowTitle(pair_text("رسالة من فريق أورفيسا", "A message from the Orvessa team"));
    auto* layout = new QVBoxLayout(this);
    auto* badge = new QLabel("⭐", this);
    badge->setObjectName("founder_badge");
    badge->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(pair_text("شكراً لاختيارك أورفيسا", "Thank you for choosing Orvessa"), this);
    title->setObjectName("founder_title");
    title->setAlignment(Qt::AlignCenter);
    auto* body = new QLabel(
        pair_text("بنينا أورفيسا ليكون شريكاً يومياً لأصحاب المحلات والموزعين والورش: بيع سريع عند الكاشير، "
                  "ومخزون واضح، وحسابات تُقيَّد بنفسها. نتمنى لك عملاً موفقاً، ويسعدنا سماع ملاحظاتك دائماً.",
                  "We built Orvessa to be a daily partner for shops, distributors and workshops: fast selling at "
                  "the counter, clear stock and books that keep themselves. We wish you good business, and we are "
                  "always glad to hear your feedback."),
        this);
    body->setWordWrap(true);
    layout->addWidget(badge);
    layout->addWidget(title);
    layout->addWidget(body);
    auto* buttons = new QHBoxLayout;
    auto* close = new QPushButton(pair_text("إغلاق", "Close"), this);
    close->setObjectName("founder_close");
    auto* proceed = new QPushButton(pair_text("رائع", "Continue"), this);
    proceed->setObjectName("founder_continue");
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(proceed);
    layout->addLayout(buttons);
    for (QPushButton* button : {close, proceed}) {
        connect(button, &QPushButton::clicked, this, [this, seen] {
            seen();
            accept();
        });
    }
}

void show_founder_message_if_due(WindowContext& context, const CurrentUser& user, QWidget* parent) {
    // Id 0 stands for no user here, so there is nobody to record the message for.
    if (user.id == 0) return;
    try {
        bool due = context.show_founder_message_on_main;
        if (!due) {
            Json seen = context.db->call(context.actor(), "has_user_seen_message", Json::array({user.id, kFounderMessageKey}),
                                         Json::object());
            due = !json_flag(seen);
        }
        if (!due) return;
        // Cleared before the dialog opens, so the flag forces the message once; later calls depend
        // on the store's answer.
        context.show_founder_message_on_main = false;
        // The callback gets its own copies because open() returns at once and the buttons are
        // clicked after this function and its references are gone.
        Store* db = context.db;
        int64_t user_id = user.id;
        Actor actor = context.actor();
        auto* dialog = new FounderMessage(
            [db, user_id, actor] {
                // The click arrives from the event loop, outside the try block below, so the error
                // is caught here and accept() still runs.
                try {
                    db->call(actor, "mark_user_message_seen", Json::array({user_id, kFounderMessageKey}), Json::object());
                } catch (const std::exception& error) {
                    log::debug("FOUNDER_MESSAGE_ERR", error.what());
                }
            },
            parent);
        // Nobody keeps the pointer, so the dialog deletes itself when it closes.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    } catch (const std::exception& error) {
        log::debug("FOUNDER_MESSAGE_ERR", error.what());
    }
}

}  // namespace orvessa::ui
