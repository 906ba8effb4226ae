// The assistant section's screen and the window's assistant service (quick dialog and proactive alerts).
#pragma once
#include <memory>

namespace orvessa::ai {
struct AssistantUser;
}

namespace orvessa::ui {

struct WindowContext;
class AssistantService;

void register_assistant_screens();

// The window's user as the assistant acts for it: the store's actor and the role the login returned.
ai::AssistantUser window_user(const WindowContext& context);

// The assistant behind the main window's quick dialog and alert monitor, acting as the window's user.
std::shared_ptr<AssistantService> make_window_assistant(WindowContext& context);

}  // namespace orvessa::ui
