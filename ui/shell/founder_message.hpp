// The message after login, from the makers of the system, and when it is due.
#pragma once
#include <QDialog>
#include <functional>

#include "ui/common/window_context.hpp"

namespace orvessa::ui {

class FounderMessage : public QDialog {
    Q_OBJECT
public:
    // `seen` marks the message as seen; either button calls it and closes the dialog.
    FounderMessage(std::function<void()> seen, QWidget* parent);
};

inline constexpr const char* kFounderMessageKey = "founder_story_v1";

// Opens the message over `parent` right after a login, and otherwise until the user has marked it seen.
void show_founder_message_if_due(WindowContext& context, const CurrentUser& user, QWidget* parent);

}  // namespace orvessa::ui
