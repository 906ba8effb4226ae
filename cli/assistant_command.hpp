// The assistant from a terminal: the same service as the window, acting as the signed-in user.
#pragma once
#include <string>
#include <vector>

#include "ai/assistant_user.hpp"

namespace orvessa {

class Database;

// assistant [--execute] [--token TOKEN] "TEXT": classifies the text, prints the request and the plan as JSON
// and, with --execute, runs it with the consent the Execute button gives (TOKEN: a manager's approval).
// assistant --image FILE [--supplier NAME] [--execute]: reads a purchase document, and books it with --execute.
// Returns the exit code: 1 when the execution was refused or failed.
int assistant_command(Database& db, const ai::AssistantUser& user, const std::vector<std::string>& rest);

}  // namespace orvessa
