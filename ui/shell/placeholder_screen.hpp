// The stand-in for sections whose screens are not built yet, with the way back to the dashboard.
#pragma once
#include "ui/common/screen.hpp"

namespace orvessa::ui {

class PlaceholderScreen : public Screen {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const ScreenArgs& args);
    void on_reopen() override { ++m_reopened; }
    int reopened() const { return m_reopened; }
    const std::string& section() const { return m_section; }

private:
    std::string m_section;
    int m_reopened = 0;
};

}  // namespace orvessa::ui
