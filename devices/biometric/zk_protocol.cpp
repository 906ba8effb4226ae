#include "devices/biometric/zk_protocol.hpp"

#include <cstdio>
#include <stdexcept>

namespace orvessa::devices::zk {

namespace {
constexpr unsigned char kStart[4] = {0x50, 0x50, 0x82, 0x7d};
}

void put_u16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>(value >> 8);
}

void put_u32(std::string& out, uint32_t value) {
    put_u16(out, static_cast<uint16_t>(value & 0xffff));
    put_u16(out, static_cast<uint16_t>(value >> 16));
}

uint16_t get_u16(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                 (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

uint32_t get_u32(std::string_view bytes, size_t at) {
    return get_u16(bytes, at) | (static_cast<uint32_t>(get_u16(bytes, at + 2)) << 16);
}

uint16_t checksum(std::string_view payload) {
    uint32_t sum = 0;
    for (size_t i = 0; i < payload.size(); i += 2) {
        uint32_t low = static_cast<unsigned char>(payload[i]);
        uint32_t high = i + 1 < payload.size() ? static_cast<unsigned char>(payload[i + 1]) : 0;
        sum += low | (high << 8);
    }
    while (sum > 0xffff) sum = (sum & 0xffff) + (sum >> 16);
    return static_cast<uint16_t>(~sum & 0xffff);
}

std::string encode(const Packet& packet) {
    std::string payload;
    put_u16(payload, packet.command);
    put_u16(payload, 0);
    put_u16(payload, packet.session);
    put_u16(payload, packet.reply);
    payload += packet.data;
    uint16_t sum = checksum(payload);
    payload[2] = static_cast<char>(sum & 0xff);
    payload[3] = static_cast<char>(sum >> 8);
    std::string out(reinterpret_cast<const char*>(kStart), 4);
    put_u32(out, static_cast<uint32_t>(payload.size()));
    return out + payload;
}

std::optional<uint32_t> payload_size(std::string_view header) {
    if (header.size() < kHeaderSize) return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if (static_cast<unsigned char>(header[i]) != kStart[i]) return std::nullopt;
    return get_u32(header, 4);
}

std::optional<Packet> decode_payload(std::string_view payload) {
    if (payload.size() < kPayloadHead) return std::nullopt;
    std::string zeroed(payload);
    zeroed[2] = zeroed[3] = 0;
    if (checksum(zeroed) != get_u16(payload, 2)) return std::nullopt;
    return Packet{get_u16(payload, 0), get_u16(payload, 4), get_u16(payload, 6),
                  std::string(payload.substr(kPayloadHead))};
}

uint32_t encode_time(int year, int month, int day, int hour, int minute, int second) {
    uint32_t days = static_cast<uint32_t>((year % 100) * 12 * 31 + (month - 1) * 31 + day - 1);
    return days * 24 * 60 * 60 + static_cast<uint32_t>((hour * 60 + minute) * 60 + second);
}

std::string decode_time(uint32_t encoded) {
    int second = static_cast<int>(encoded % 60);
    encoded /= 60;
    int minute = static_cast<int>(encoded % 60);
    encoded /= 60;
    int hour = static_cast<int>(encoded % 24);
    encoded /= 24;
    int day = static_cast<int>(encoded % 31) + 1;
    encoded /= 31;
    int month = static_cast<int>(encoded % 12) + 1;
    int year = static_cast<int>(encoded / 12) + 2000;
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}

std::string auth_key(uint32_t password, uint16_t session, uint8_t ticks) {
    uint32_t reversed = 0;
    for (int bit = 0; bit < 32; ++bit) reversed = (reversed << 1) | ((password >> bit) & 1u);
    uint32_t key = reversed + session;
    unsigned char bytes[4] = {static_cast<unsigned char>((key & 0xff) ^ 'Z'),
                              static_cast<unsigned char>(((key >> 8) & 0xff) ^ 'K'),
                              static_cast<unsigned char>(((key >> 16) & 0xff) ^ 'S'),
                              static_cast<unsigned char>(((key >> 24) & 0xff) ^ 'O')};
    // The two 16-bit halves change places, then every byte but the third is masked with the tick count,
    // which itself takes the third place.
    unsigned char swapped[4] = {bytes[2], bytes[3], bytes[0], bytes[1]};
    std::string out;
    out += static_cast<char>(swapped[0] ^ ticks);
    out += static_cast<char>(swapped[1] ^ ticks);
    out += static_cast<char>(ticks);
    out += static_cast<char>(swapped[3] ^ ticks);
    return out;
}

std::vector<hr::TerminalRecord> parse_attendance(std::string_view data) {
    std::vector<hr::TerminalRecord> records;
    if (data.empty()) return records;
    if (data.size() < 4) throw std::runtime_error("بيانات سجل الحضور ناقصة");
    uint32_t size = get_u32(data, 0);
    std::string_view entries = data.substr(4);
    if (size > entries.size() || size % kAttendanceEntrySize != 0)
        throw std::runtime_error("بنية سجل الحضور غير مدعومة");
    for (size_t at = 0; at + kAttendanceEntrySize <= size; at += kAttendanceEntrySize) {
        std::string_view entry = entries.substr(at, kAttendanceEntrySize);
        std::string_view user = entry.substr(2, 24);
        user = user.substr(0, user.find('\0'));
        records.push_back({std::string(user), decode_time(get_u32(entry, 27)), static_cast<unsigned char>(entry[31])});
    }
    return records;
}

std::string attendance_entry(uint16_t serial, const std::string& user_id, uint32_t time, uint8_t punch) {
    std::string entry;
    put_u16(entry, serial);
    std::string user = user_id.substr(0, 23);
    user.resize(24, '\0');
    entry += user;
    entry += static_cast<char>(1);  // verified by fingerprint
    put_u32(entry, time);
    entry += static_cast<char>(punch);
    entry += std::string("\0\0\0\0\xff\0\0\0", 8);
    return entry;
}

std::string attendance_request() { return std::string("\x01\x0d\0\0\0\0\0\0\0\0\0", 11); }

}  // namespace orvessa::devices::zk
