// The section -> screen registry the sections fill and the navigator reads.
#include "ui/common/screen.hpp"

#include <map>

namespace orvessa::ui {

namespace {

std::map<std::string, ScreenBuilder>& builders() {
    static std::map<std::string, ScreenBuilder> registered;
    return registered;
}

}  // namespace

void register_screen(const std::string& section, ScreenBuilder builder) { builders()[section] = std::move(builder); }

Screen* build_screen(const ScreenArgs& args) {
    auto found = builders().find(args.section);
    return found == builders().end() ? nullptr : found->second(args);
}

}  // namespace orvessa::ui
