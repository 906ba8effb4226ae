// The one-time message after login, from the makers of the system.
#pragma once
#include <QDialog>
#include <functional>

namespace orvessa::ui {

class FounderMessage : public QDialog {
    Q_OBJECT
public:
    // `seen` marks the message as seen; either button calls it and closes the dialog.
    FounderMessage(std::function<void()> seen, QWidget* parent);
};

inline constexpr const char* kFounderMessageKey = "founder_story_v1";

}  // namespace orvessa::ui
