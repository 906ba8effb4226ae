// The reports section: sales analyses and stock planners.
#pragma once
#include "ui/common/screen.hpp"

namespace orvessa::ui {

Screen* make_sales_analytics_view(const ScreenArgs& args);
void register_reports_screens();

}  // namespace orvessa::ui
