// A yes/no question before something that cannot be taken back from the screen (deleting, deactivating).
#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace orvessa::ui {

// Opens a window-modal question (object name "confirm_question", "No" by default) and returns at once;
// `accepted` runs on the UI thread only when the user answers yes.
void ask_to_confirm(QWidget* parent, const QString& question, std::function<void()> accepted);

}  // namespace orvessa::ui
