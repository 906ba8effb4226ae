// Our client for ZKTeco attendance terminals over TCP: every wait is bounded by the configured time-out.
#pragma once
#include <vector>

#include "store/hr/attendance_terminal.hpp"

namespace orvessa::devices {

// Reads every attendance record of the terminal (never deleting them there). The terminal is disabled while
// reading and re-enabled afterwards, on a fresh connection when the first one broke. Throws std::runtime_error
// with the reason (timeout, refused password, dropped connection...).
std::vector<hr::TerminalRecord> read_zk_attendance(const hr::TerminalEndpoint& endpoint);

// Connects, reads the terminal's clock (YYYY-MM-DD HH:MM:SS) and disconnects: the settings' connection test.
// Throws std::runtime_error with the reason.
std::string probe_zk_terminal(const hr::TerminalEndpoint& endpoint);

// Makes the store's live pull use this client.
void install_zk_terminal_client();

}  // namespace orvessa::devices
