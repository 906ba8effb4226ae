// The LAN section of the settings: the server switch, this workstation's address and the devices to approve.
#pragma once
#include <QWidget>

#include "store/core/json.hpp"

class QCheckBox;
class QLabel;
class QVBoxLayout;

namespace orvessa::ui {

struct WindowContext;

class LanServerSection : public QWidget {
    Q_OBJECT
public:
    LanServerSection(WindowContext& context, QWidget* parent = nullptr);

    // Reads the device list again (on a worker thread); the rows follow when it arrives.
    void refresh();
    QCheckBox* server_switch() const { return m_switch; }

private:
    void set_server(bool on);
    void show_devices(const Json& devices);
    void show_address(const std::string& address);  // hidden when empty
    void change_device(const std::string& machine_id, const char* operation, const Json& args);

    WindowContext& m_context;
    QCheckBox* m_switch = nullptr;
    QLabel* m_address = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

}  // namespace orvessa::ui
