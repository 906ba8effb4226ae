// Store and network work off the UI thread: the work runs on a pool thread, its result comes back queued.
#pragma once
#include <functional>

class QObject;

namespace orvessa::ui {

// Runs `work` on the global thread pool. The function it returns is then run on the UI thread, but only
// while `receiver` still exists. An exception escaping `work` is printed as "BG_TASK_ERR: {error}".
void run_in_background(QObject* receiver, std::function<std::function<void()>()> work);

// Waits for every background task and delivers their results (tests and shutdown).
void finish_background_work();

}  // namespace orvessa::ui
