// The wire format of ZKTeco attendance terminals over TCP (port 4370), after the maker's published protocol
// description: an 8-byte TCP header, then command id, checksum, session id and reply number (all little endian)
// and the command's data.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/hr/attendance_terminal.hpp"

namespace orvessa::devices::zk {

enum Command : uint16_t {
    kGetTime = 201,
    kConnect = 1000,
    kExit = 1001,
    kEnableDevice = 1002,
    kDisableDevice = 1003,
    kAuth = 1102,
    kPrepareData = 1500,
    kData = 1501,
    kFreeData = 1502,
    kDataWriteReadRequest = 1503,
    kDataReady = 1504,
    kAckOk = 2000,
    kAckError = 2001,
    kAckUnauthorized = 2005,
};

inline constexpr size_t kHeaderSize = 8;   // start marker and payload size
inline constexpr size_t kPayloadHead = 8;  // command, checksum, session, reply number
inline constexpr size_t kAttendanceEntrySize = 40;
inline constexpr uint32_t kMaxPayload = 16u << 20;  // a terminal's whole log is far smaller

struct Packet {
    uint16_t command = 0;
    uint16_t session = 0;
    uint16_t reply = 0;
    std::string data;
};

// The protocol's 16-bit checksum of a payload whose checksum field is zero.
uint16_t checksum(std::string_view payload);
// A packet with its TCP header, ready to send.
std::string encode(const Packet& packet);
// The payload size announced by a TCP header; nothing when the start marker is wrong.
std::optional<uint32_t> payload_size(std::string_view header);
// A payload read back; nothing when it is too short or its checksum does not match.
std::optional<Packet> decode_payload(std::string_view payload);

// The terminal's clock format: seconds counted on a calendar of 12 months of 31 days from 2000.
uint32_t encode_time(int year, int month, int day, int hour, int minute, int second);
std::string decode_time(uint32_t encoded);  // YYYY-MM-DD HH:MM:SS

// The scrambled communication key sent with CMD_AUTH for a numeric password and the session's id.
std::string auth_key(uint32_t password, uint16_t session, uint8_t ticks = 50);

// The data of an attendance read: a 4-byte size, then 40-byte entries. Throws std::runtime_error when malformed.
std::vector<hr::TerminalRecord> parse_attendance(std::string_view data);
// One 40-byte entry (the terminal side of the same layout).
std::string attendance_entry(uint16_t serial, const std::string& user_id, uint32_t time, uint8_t punch);

// The request data that asks for the attendance log through CMD_DATA_WRRQ.
std::string attendance_request();

void put_u16(std::string& out, uint16_t value);
void put_u32(std::string& out, uint32_t value);
uint16_t get_u16(std::string_view bytes, size_t at);
uint32_t get_u32(std::string_view bytes, size_t at);

}  // namespace orvessa::devices::zk
