// The peripherals card: drawer, scale and fingerprint terminal settings, and a test of each device on a worker.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "i18n/qt/text_bindings.hpp"
#include "devices/biometric/zk_terminal_client.hpp"
#include "devices/hardware/cash_drawer.hpp"
#include "devices/hardware/hardware_manager.hpp"
#include "devices/hardware/scale.hpp"
#include "store/hr/attendance_terminal.hpp"
#include "ui/settings/settings_cards.hpp"
#include "ui/settings/settings_view.hpp"
#include "ui/common/snack_bar.hpp"
#include "ui/common/theme.hpp"
#include "ui/common/ui_text.hpp"

namespace orvessa::ui {
namespace {

// Builds the card that edits the drawer, scale and fingerprint terminal settings and tries out
// each device. The fields are registered in one SettingsForm, which is loaded from the settings
// once all of them exist and gives their values back on save. The test buttons read the fields as
// they stand on screen, so a choice can be tried before it is saved. Device work runs on a worker
// with copied values, and its result comes back as Json to a callback that shows a snack. The port
// lists start with a placeholder and are completed last, when the worker has found the serial
// ports.
QComboBox* port_list(SettingsView& view, QFormLayout* fields, SettingsForm& form, const char* key, const char* arabic,
                     const char* english) {
    auto* box = new QComboBox(fields->parentWidget());
    box->setObjectName(key);
    box->addItem(QString(), QString());
    // The placeholder is renamed by position, so it must stay at index 0. Its data is empty, which
    // is how a missing choice is recognised.
    view.bindings().bind_custom(box, [box] { box->setItemText(0, pair_text("-- اختر المنفذ --", "-- Choose the port --")); });
    auto* label = new QLabel(fields->parentWidget());
    bind_pair(view.bindings(), label, "text", arabic, english);
    fields->addRow(label, box);
    form.bind(key, box);
    return box;
}

// Returns the entry's data and not its label: for "COM3 - USB Serial" that is "COM3". The
// placeholder, or a box with no current entry, gives an empty string.
std::string chosen(const QComboBox* box) { return utf8(box->currentData().toString()); }

QPushButton* button(SettingsView& view, QHBoxLayout* row, const char* name, const char* arabic, const char* english) {
    QPushButton* pressed = view.button(name, arabic, english);
    row->addWidget(pressed);
    return pressed;
}

// Runs `use` on the chosen port on a worker (a device blocks for up to seconds); no port: `missing` is shown.
void on_chosen_port(SettingsView& view, QComboBox* port, const char* missing, std::function<Json(const std::string&)> use,
                    std::function<void(const Json&)> done) {
    // The box is read here on the interface thread; the worker gets only the name, and `use` must
    // not touch any widget.
    std::string port_name = chosen(port);
    if (port_name.empty()) {
        show_snack(&view, tr_text(missing), SnackKind::Warning);
        return;
    }
    view.run_work([port_name, use = std::move(use)] { return use(port_name); }, std::move(done));
}

}  // namespace

QWidget* build_peripherals_card(SettingsView& view, const Json& settings) {
    QVBoxLayout* content = nullptr;
    QFrame* card = view.make_card("peripherals_card", "الأجهزة الطرفية", "Peripherals", &content);
    auto& texts = view.bindings();
    // The form is shared because the save handler still needs it after this function has returned.
    auto form = std::make_shared<SettingsForm>();
    auto* holder = new QWidget(card);
    auto* fields = new QFormLayout(holder);
    content->addWidget(holder);

    form->flag(fields, texts, "drawer_enabled", "تفعيل درج النقود", "Enable the cash drawer");
    form->flag(fields, texts, "auto_open_drawer_on_cash_sale", "فتح الدرج تلقائياً بعد البيع النقدي",
               "Open the drawer after a cash sale");
    QComboBox* drawer_port = port_list(view, fields, *form, "drawer_port", "منفذ الدرج", "Drawer port");
    QComboBox* drawer_type = form->choice(fields, texts, "drawer_type", "نوع الدرج", "Drawer type",
                                          {{"epson", "Epson", "Epson"}, {"star", "Star", "Star"},
                                           {"bixolon", "Bixolon", "Bixolon"}, {"generic", "عام", "Generic"}});
    form->flag(fields, texts, "scale_enabled", "تفعيل الميزان", "Enable the scale");
    QComboBox* scale_port = port_list(view, fields, *form, "scale_port", "منفذ الميزان", "Scale port");
    QComboBox* protocol = form->choice(fields, texts, "scale_protocol", "بروتوكول الميزان", "Scale protocol",
                                       {{"generic", "عام", "Generic"}, {"cas", "CAS", "CAS"},
                                        {"toledo", "Toledo", "Toledo"}, {"digi", "DIGI", "DIGI"}});
    // The terminal's address and key are guarded settings: only a user manager sees them.
    const bool terminal = view.may("users_manage");
    // These stay null for a user without the right. The one handler that reads them is connected
    // under the same condition, and any new use needs that condition too.
    QLineEdit *address = nullptr, *port = nullptr, *key = nullptr, *timeout = nullptr;
    if (terminal) {
        form->flag(fields, texts, "biometric_enabled", "تفعيل جهاز البصمة", "Enable the fingerprint terminal");
        form->choice(fields, texts, "biometric_provider", "المزود", "Provider", {{"zkteco", "ZKTeco (TCP/IP)", "ZKTeco (TCP/IP)"}});
        address = form->line(fields, texts, "biometric_ip", "عنوان الجهاز", "Terminal address", "مثال: 192.168.1.201");
        port = form->line(fields, texts, "biometric_port", "المنفذ", "Port");
        key = form->line(fields, texts, "biometric_password", "مفتاح الاتصال", "Communication key");
        // The communication key is masked on screen; the test and the save still read its plain
        // text.
        key->setEchoMode(QLineEdit::Password);
        form->line(fields, texts, "biometric_device_id", "رقم الجهاز", "Device id");
        timeout = form->line(fields, texts, "biometric_timeout", "المهلة (ثوان)", "Timeout (seconds)");
    }
    // Loading comes after the last field is registered, since a field added later would miss its
    // stored value.
    form->load(settings);

    auto* row = new QHBoxLayout();
    content->addLayout(row);
    QPushButton* save = button(view, row, "save_devices", "حفظ الإعدادات", "Save settings");
    set_variant(save, "primary");
    QPushButton* test_drawer = button(view, row, "test_drawer", "اختبار الدرج", "Test drawer");
    QPushButton* test_scale = button(view, row, "test_scale", "اختبار الميزان", "Test scale");
    if (terminal) {
        QPushButton* test_terminal = button(view, row, "test_terminal", "اختبار الاتصال", "Test connection");
        QObject::connect(test_terminal, &QPushButton::clicked, &view, [&view, address, port, key, timeout] {
            hr::TerminalEndpoint endpoint;
            // The endpoint is filled from the widgets before the work starts and is captured by
            // value, so the worker reads no field.
            endpoint.address = utf8(address->text().trimmed());
            if (endpoint.address.empty()) {
                show_snack(&view, tr_text("⚠️ يرجى إدخال IP جهاز البصمة في الإعدادات"), SnackKind::Warning);
                return;
            }
            // Empty, non-numeric, zero or negative text falls back to 4370: "abc" reads as 0 and
            // gives 4370, while "4371" is used as typed.
            endpoint.port = port->text().toInt() > 0 ? port->text().toInt() : 4370;
            // An empty or non-numeric key is read as 0.
            endpoint.password = key->text().toLong();
            // Fractions are allowed: "2.5" gives two and a half seconds, while an empty field or
            // "0" gives 8.
            endpoint.timeout_seconds = timeout->text().toDouble() > 0 ? timeout->text().toDouble() : 8;
            // On success the probe's answer is read as a text, the terminal's clock; a failure
            // arrives in the second callback as a message.
            view.run_work([endpoint]() -> Json { return devices::probe_zk_terminal(endpoint); },
                          [&view](const Json& clock) {
                              show_snack(&view, tr_text("✅ تم الاتصال بجهاز البصمة، ساعة الجهاز: ") + qs(clock.get<std::string>()),
                                         SnackKind::Success);
                          },
                          [&view](const QString& message) {
                              show_snack(&view, tr_text("❌ فشل الاتصال بجهاز البصمة: ") + message, SnackKind::Failure);
                          });
        });
    }

    QObject::connect(save, &QPushButton::clicked, &view, [&view, form] {
        // The batch holds one call, so its answer is results[0]. Loading it back into the form
        // makes the fields show what the store returned and not what was typed.
        view.run_calls({{"save_store_settings", Json::array({form->values()}), {}}}, [&view, form](const Json& results) {
            form->load(results[0]);
            show_snack(&view, tr_text("✅ تم حفظ إعدادات الأجهزة"), SnackKind::Success);
        });
    });
    QObject::connect(test_drawer, &QPushButton::clicked, &view, [&view, drawer_port, drawer_type] {
        // The type is read before the work starts, so the worker's lambda carries a plain string
        // and not the box.
        std::string type = chosen(drawer_type);
        on_chosen_port(view, drawer_port, "⚠️ الرجاء اختيار منفذ الدرج أولاً", [type](const std::string& port_name) {
            // The drawer object is a temporary, made for this one opening and gone before the
            // result is returned.
            devices::DrawerResult result = devices::CashDrawer(port_name, type).open();
            return Json{{"success", result.success}, {"message", result.message}};
        }, [&view](const Json& result) {
            if (result["success"] == true)
                show_snack(&view, tr_text("✅ تم فتح الدرج بنجاح"), SnackKind::Success);
            else
                show_snack(&view, "⚠️ " + tr_text(result["message"].get<std::string>()), SnackKind::Warning);
        });
    });
    QObject::connect(test_scale, &QPushButton::clicked, &view, [&view, scale_port, protocol] {
        std::string kind = chosen(protocol);
        on_chosen_port(view, scale_port, "⚠️ الرجاء اختيار منفذ الميزان أولاً", [kind](const std::string& port_name) {
            devices::WeightReading reading = devices::Scale(port_name, kind).read_weight();
            // A missing weight becomes null, so the callback can tell it from a weight of zero,
            // which is a valid reading.
            return Json{{"weight", reading.weight ? Json(*reading.weight) : Json(nullptr)}, {"message", reading.message}};
        }, [&view](const Json& reading) {
            // Any number counts as success: 1.25 is shown as 1.250 and an empty scale as 0.000.
            // Null takes the other branch with the device's message.
            if (reading["weight"].is_number())
                show_snack(&view,
                           tr_text("✅ قراءة الميزان ناجحة: ") + QString::number(reading["weight"].get<double>(), 'f', 3) + " " +
                               tr_text("كجم"),
                           SnackKind::Success);
            else
                show_snack(&view, tr_text("⚠️ فشل قراءة الميزان: ") + qs(reading["message"].get<std::string>()), SnackKind::Warning);
        });
    });

    // The serial ports are listed on a worker; a stored port that is not plugged in stays offered.
    view.run_work(
        []() -> Json {
            Json ports = Json::array();
            for (const auto& [name, description] : devices::HardwareManager::get_ports())
                ports.push_back({name, description});
            return ports;
        },
        [drawer_port, scale_port](const Json& ports) {
            for (QComboBox* box : {drawer_port, scale_port})
                for (const Json& p : ports) {
                    QString name = qs(p[0].get<std::string>());
                    QString label = name + " - " + qs(p[1].get<std::string>());
                    // The search goes by data, the bare port name. A stored "COM3" already in the
                    // list is thus relabelled with its description and not added twice, and the
                    // current choice does not move.
                    int at = box->findData(name);
                    if (at >= 0)
                        box->setItemText(at, label);
                    else
                        box->addItem(label, name);
                }
        });
    return card;
}

}  // namespace orvessa::ui
