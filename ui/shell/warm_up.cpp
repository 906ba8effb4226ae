// The warm-up waits a little so that it never competes with the first screen for the store.
#include "ui/shell/warm_up.hpp"

#include <QTimer>
#include <nlohmann/json.hpp>

#include "store/core/store.hpp"
#include "ui/common/background.hpp"

namespace orvessa::ui {

void start_warm_up(Store* db, const Actor& actor, QObject* owner) {
    QTimer::singleShot(600, owner, [owner, db, actor] {
        run_in_background(owner, [db, actor]() -> std::function<void()> {
            for (const char* name : {"get_all_categories", "get_all_branches"}) {
                try {
                    db->call(actor, name, Json::array(), Json::object());
                } catch (...) {
                }
            }
            return {};
        });
    });
}

}  // namespace orvessa::ui
