// The global pool carries the work; QPointer guards the receiver until the queued result runs.
#include "ui/common/background.hpp"
#include "store/core/log.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace orvessa::ui {

void run_in_background(QObject* receiver, std::function<std::function<void()>()> work) {
    QPointer<QObject> guard(receiver);
    QThreadPool::globalInstance()->start([guard, work = std::move(work)] {
        std::function<void()> done;
        try {
            done = work();
        } catch (const std::exception& error) {
            log::debug("BG_TASK_ERR", error.what());
        }
        if (!done) return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done)] {
                if (guard) done();
            },
            Qt::QueuedConnection);
    });
}

void finish_background_work() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace orvessa::ui
