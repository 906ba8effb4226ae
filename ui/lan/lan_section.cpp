// The LAN server section: switching the process's one server, and approving, blocking or deleting devices.
#include "ui/lan/lan_section.hpp"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "net/lan_server_switch.hpp"
#include "store/core/database.hpp"
#include "ui/common/background.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"
#include "ui/common/window_context.hpp"
#include "store/core/row_values.hpp"

namespace orvessa::ui {
namespace {

// Holds bare pointers, which is fine for the string literals status_look() returns; text built at
// run time would need an owner.
struct StatusLook {
    const char* arabic;
    const char* english;
    const char* variant;
};

// Any other status, an empty one included, is shown as Pending, so an unknown word never looks
// approved.
StatusLook status_look(const std::string& status) {
    if (status == "approved") return {"مقبول", "Approved", "badge_success"};
    if (status == "blocked") return {"محظور", "Blocked", "badge_danger"};
    return {"معلق", "Pending", "badge_warning"};
}

// This workstation's address as the others reach it; the port only when it is not the usual one.
std::string served_address() {
    uint16_t port = net::lan_server_switch().port();
    std::string address = net::outward_address();
    return port == net::kDefaultLanPort ? address : address + ":" + std::to_string(port);
}

}  // namespace

// Builds the section, then loads the switch state and the device list in the background. A store
// that is not the local Database leaves the switch disabled and unloaded, while the device list
// works in both cases, as it goes through the general Store interface.
LanServerSection::LanServerSection(WindowContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName("lan_section");
    auto* texts = new i18n::TextBindings(this);
    auto* layout = new QVBoxLayout(this);

    auto* title = new QLabel(this);
    title->setObjectName("lan_title");
    bind_pair(*texts, title, "text", "وضع الأدمن (LAN Server)", "Admin mode (LAN Server)");
    layout->addWidget(title);

    m_switch = new QCheckBox(this);
    m_switch->setObjectName("lan_switch");
    bind_pair(*texts, m_switch, "text", "تشغيل خادم الربط المحلي", "Run the local network server");
    layout->addWidget(m_switch);

    m_address = new QLabel(this);
    m_address->setObjectName("lan_address");
    m_address->setVisible(false);
    layout->addWidget(m_address);

    bool serves_here = dynamic_cast<Database*>(context.db) != nullptr;
    if (!serves_here) {
        // A LAN client works on the administrator's store: the server runs there, not here.
        m_switch->setEnabled(false);
        auto* note = new QLabel(this);
        note->setWordWrap(true);
        bind_pair(*texts, note, "text", "خادم LAN يعمل على جهاز الأدمن فقط",
                  "The LAN server runs on the administrator's workstation only");
        layout->addWidget(note);
    }

    auto* header = new QHBoxLayout();
    auto* list_title = new QLabel(this);
    bind_pair(*texts, list_title, "text", "الأجهزة المتصلة محلياً:", "Devices on the local network:");
    auto* refresh_button = new QPushButton(this);
    refresh_button->setObjectName("lan_refresh");
    set_variant(refresh_button, "plain");
    bind_pair(*texts, refresh_button, "text", "تحديث", "Refresh");
    header->addWidget(list_title);
    header->addStretch();
    header->addWidget(refresh_button);
    layout->addLayout(header);

    auto* rows = new QWidget(this);
    rows->setObjectName("lan_devices");
    // m_rows holds nothing but device rows, apart from the fixed widgets, so show_devices() can
    // empty it completely on each load.
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rows);
    layout->addStretch();

    connect(refresh_button, &QPushButton::clicked, this, [this] { refresh(); });
    // The switch shows the server as it runs, or as it was left when it could not come back.
    if (serves_here) {
        Store* db = context.db;
        // The job only gathers values; the function it returns touches the widgets, which Qt
        // allows on the GUI thread alone. The other jobs in this class are split the same way.
        run_in_background(this, [this, db]() -> std::function<void()> {
            bool running = net::lan_server_switch().is_on();
            bool saved = db->get_setting("lan_server_enabled", "0").value_or("0") == "1";
            std::string address = running ? served_address() : std::string();
            return [this, running, saved, address] {
                // Setting the box from code would emit toggled and so run set_server(), starting
                // the server and saving the setting merely because the section was opened. The
                // blocker limits toggled to real changes by the user.
                QSignalBlocker quiet(m_switch);
                // If the setting is "1" but the server is not running, the box is ticked while the
                // address stays hidden.
                m_switch->setChecked(running || saved);
                show_address(address);
            };
        });
    }
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) { set_server(on); });
    refresh();
}

// Starts or stops the server, saves the choice, then reports. The actor is taken before the job
// starts, so the job works with its own copy and does not reach into the window context.
void LanServerSection::set_server(bool on) {
    auto* db = dynamic_cast<Database*>(m_context.db);
    if (!db) return;
    Actor actor = m_context.actor();
    // Disabled until the job's final function runs, so a second toggle cannot start a turn_on or
    // turn_off while the first is still going.
    m_switch->setEnabled(false);
    run_in_background(this, [this, db, actor, on]() -> std::function<void()> {
        bool running = false;
        if (on) {
            net::LanServerOptions options;
            options.port = net::configured_lan_port();
            running = net::lan_server_switch().turn_on(*db, options);
        } else {
            net::lan_server_switch().turn_off();
        }
        std::string address = running ? served_address() : std::string();
        std::string saved_error;
        try {
            // Saves what the user chose, not what came of it: a server that failed to start still
            // leaves "1" behind, and the constructor then shows the box ticked next time.
            db->call(actor, "set_setting", Json::array({"lan_server_enabled", on ? "1" : "0"}), Json::object());
        } catch (const std::exception& error) {
            // The error is kept as text so that the final function still runs, enables the switch
            // again and reports the server's own result before the failed save.
            saved_error = error.what();
        }
        return [this, on, running, address, saved_error] {
            m_switch->setEnabled(true);
            show_address(address);
            if (on && running) {
                show_snack(this, tr_text("✅ تم تشغيل خادم LAN"), SnackKind::Success);
            } else if (on) {
                show_snack(this, pair_text("❌ تعذر تشغيل خادم LAN", "❌ The LAN server could not start"), SnackKind::Failure);
            } else {
                show_snack(this, tr_text("ℹ️ تم إيقاف خادم LAN"), SnackKind::Warning);
            }
            if (!saved_error.empty()) show_snack(this, qs(saved_error), SnackKind::Failure);
        };
    });
}

// An empty address means the server is not running, and hides the label.
void LanServerSection::show_address(const std::string& address) {
    m_address->setVisible(!address.empty());
    if (!address.empty()) m_address->setText(tr_text("IP الجهاز: ") + qs(address));
}

// Reads the device list and rebuilds the rows. It runs on opening, on the refresh button and after
// each device change.
void LanServerSection::refresh() {
    Store* db = m_context.db;
    Actor actor = m_context.actor();
    run_in_background(this, [this, db, actor]() -> std::function<void()> {
        Json devices = Json::array();
        std::string error;
        try {
            devices = db->call(actor, "get_lan_devices", Json::array(), Json::object());
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        // After a failed read devices is still an empty array, so the error is shown and the old
        // rows are cleared.
        return [this, devices, error] {
            if (!error.empty()) show_snack(this, qs(error), SnackKind::Failure);
            show_devices(devices);
        };
    });
}

void LanServerSection::show_devices(const Json& devices) {
    // takeAt() hands over the layout item but not its widget, so both are released here. The
    // widget goes through deleteLater(), which waits for the event loop and so does not destroy a
    // row in the middle of its own event.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    for (const Json& device : devices) {
        std::string machine_id = text_of(device, "machine_id");
        // Created without a parent; adding it to m_rows gives it one. Its labels, buttons and text
        // bindings belong to the row and go with it when the list is rebuilt.
        auto* row = new QFrame();
        row->setObjectName("lan_device_row");
        row->setProperty("machine_id", qs(machine_id));
        auto* line = new QHBoxLayout(row);
        auto* texts = new i18n::TextBindings(row);  // the row follows a language switch like the rest
        auto* name = new QLabel(qs(text_of(device, "device_name")), row);
        auto* id = new QLabel(qs(machine_id), row);
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The code the client shows too: equal codes mean the secret reached the right machine.
        auto* code = new QLabel(row);
        code->setObjectName("lan_pairing_code");
        bind_pair(*texts, code, "text", "رمز الاقتران: " + text_of(device, "pairing_code"),
                  "Pairing code: " + text_of(device, "pairing_code"));
        StatusLook look = status_look(text_of(device, "status"));
        auto* badge = new QLabel(row);
        bind_pair(*texts, badge, "text", look.arabic, look.english);
        badge->setObjectName("lan_status");
        set_variant(badge, look.variant);
        line->addWidget(name);
        line->addWidget(id);
        // The stretch on the code pushes the badge and buttons to the right edge.
        line->addWidget(code, 1);
        line->addWidget(badge);
        std::string status = text_of(device, "status");
        struct Action {
            const char* name;
            const char* arabic;
            const char* english;
            const char* operation;
            Json args;
        };
        // The braces build JSON arrays of positional arguments: two entries for a status change,
        // one for a delete. The size test below relies on that, so Delete is offered whatever the
        // status. An approved device gets Block and Delete; a pending one gets all three.
        for (const Action& action : {Action{"lan_approve", "موافقة", "Approve", "set_lan_device_status", {machine_id, "approved"}},
                                     Action{"lan_block", "حظر", "Block", "set_lan_device_status", {machine_id, "blocked"}},
                                     Action{"lan_delete", "حذف", "Delete", "delete_lan_device", {machine_id}}}) {
            // A device already in a state is not offered the same state again.
            if (action.args.size() == 2 && action.args[1] == status) continue;
            auto* button = new QPushButton(row);
            bind_pair(*texts, button, "text", action.arabic, action.english);
            button->setObjectName(action.name);
            set_variant(button, "plain");
            // The handler copies the operation and arguments, because the list of actions is gone
            // once the loop ends.
            connect(button, &QPushButton::clicked, this,
                    [this, machine_id, operation = action.operation, args = action.args] {
                        change_device(machine_id, operation, args);
                    });
            line->addWidget(button);
        }
        m_rows->addWidget(row);
    }
}

// Runs one device operation and reloads the list. The operation name is copied into a string, so
// the job owns everything it uses.
void LanServerSection::change_device(const std::string& machine_id, const char* operation, const Json& args) {
    Store* db = m_context.db;
    Actor actor = m_context.actor();
    std::string name = operation;
    run_in_background(this, [this, db, actor, name, args, machine_id]() -> std::function<void()> {
        Json answer;
        std::string error;
        try {
            answer = db->call(actor, name, args, Json::object());
        } catch (const std::exception& failure) {
            error = failure.what();
        }
        return [this, answer, error] {
            if (!error.empty()) {
                show_snack(this, qs(error), SnackKind::Failure);
            } else if (answer.is_object() && answer.contains("message") && answer["message"].is_string()) {
                // A message without a success flag is shown as a failure.
                bool ok = answer.value("success", false);
                show_snack(this, tr_text(answer["message"].get<std::string>()), ok ? SnackKind::Success : SnackKind::Failure);
            }
            // Runs after failures too, so the rows return to what the store holds.
            refresh();
        };
    });
}

}  // namespace orvessa::ui
