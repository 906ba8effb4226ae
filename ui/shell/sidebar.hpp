// Sidebar: the brand, the menu of the sections this user may open here, and the user with the logout button.
#pragma once
#include <QFrame>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/core/json.hpp"
#include "ui/common/window_context.hpp"

class QVBoxLayout;

namespace orvessa::ui {

class Sidebar : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const std::string&)> choose;  // a menu entry was clicked
        std::function<void()> logout;
    };
    // `device` is the workstation's device-permission row (null when unknown).
    Sidebar(Store& db, std::optional<CurrentUser> user, const Json& device, Actions actions, QWidget* parent);
    ~Sidebar() override;

    // Builds the sidebar again: collapsed shows the icons only; `current` is the section marked as open.
    void rebuild(bool collapsed, int width, const std::string& current);
    const std::vector<std::string>& menu_keys() const { return m_menu_keys; }
    bool contains(const std::string& section) const;

private:
    QWidget* build_brand(bool collapsed);
    QWidget* build_menu_list(bool collapsed, const std::string& current);
    QWidget* build_footer(bool collapsed);

    Store& m_db;
    std::optional<CurrentUser> m_user;
    std::unique_ptr<Json> m_device;
    Actions m_actions;
    std::vector<std::string> m_menu_keys;
};

}  // namespace orvessa::ui
