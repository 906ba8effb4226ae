// Shell tests: the real window on a fresh store, offscreen, with the language put back afterwards.
#pragma once
#include <QApplication>
#include <QTest>
#include <memory>
#include <nlohmann/json.hpp>

#include "tests/support/store_fixture.hpp"
#include "ui/shell/app_window.hpp"
#include "ui/common/outside_services.hpp"
#include "ui/common/window_context.hpp"

namespace orvessa::testing {

QApplication& qt_application();

class ShellTest : public StoreTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window on the test store, for this workstation.
    ui::AppWindow& open_window(const std::string& machine_id = "WS-TEST000000000001");
    // The store as first-run setup and the first preferences leave it, with admin's password.
    void finish_first_run(const std::string& admin_password = "s3cret-Admin");
    // Logs in through the login screen and waits for the main window.
    void login(const std::string& username, const std::string& password);
    void login_with_code(const std::string& code);
    void add_user(const std::string& username, const std::string& password, const std::string& role);

    template <class T>
    T* find(const char* name) {
        return window->findChild<T*>(name);
    }
    std::string setting(const std::string& key) { return db->get_setting(key, "").value_or(""); }

    ui::WindowContext context;
    ui::UnconfiguredSync sync;
    std::unique_ptr<ui::AppWindow> window;
};

}  // namespace orvessa::testing
