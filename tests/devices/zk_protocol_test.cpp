// The terminal's wire format checked against the published test vectors and round trips.
#include <gtest/gtest.h>

#include "devices/biometric/zk_protocol.hpp"

namespace orvessa::devices::zk {
namespace {

std::string from_hex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST(ZkProtocol, ChecksumMatchesThePublishedVectors) {
    struct Case {
        const char* payload_with_zeroed_checksum;
        uint16_t expected;
    };
    const Case cases[] = {
        {"0b000000f38d03005a4b4661636556657273696f6e00", 0x175a},
        {"d0070000f38d0a0009", 0x6a29},
    };
    for (const Case& c : cases) EXPECT_EQ(checksum(from_hex(c.payload_with_zeroed_checksum)), c.expected);
}

TEST(ZkProtocol, PacketsRoundTripAndACorruptedOneIsRefused) {
    Packet packet{kDataWriteReadRequest, 0x3412, 7, attendance_request()};
    std::string bytes = encode(packet);
    ASSERT_EQ(payload_size(bytes), bytes.size() - kHeaderSize);
    auto back = decode_payload(std::string_view(bytes).substr(kHeaderSize));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->command, packet.command);
    EXPECT_EQ(back->session, packet.session);
    EXPECT_EQ(back->reply, packet.reply);
    EXPECT_EQ(back->data, packet.data);

    bytes[bytes.size() - 1] ^= 0x40;
    EXPECT_FALSE(decode_payload(std::string_view(bytes).substr(kHeaderSize)));
    EXPECT_FALSE(payload_size(std::string("PP\x82\x7e\x08\0\0\0", 8)));
}

TEST(ZkProtocol, TerminalTimeFollowsItsCalendarOfThirtyOneDayMonths) {
    const char* stamps[] = {"2000-01-01 00:00:00", "2026-03-15 08:25:09", "2026-12-31 23:59:59", "2099-02-28 12:00:00"};
    for (const char* stamp : stamps) {
        int y, mo, d, h, mi, s;
        ASSERT_EQ(std::sscanf(stamp, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s), 6);
        EXPECT_EQ(decode_time(encode_time(y, mo, d, h, mi, s)), stamp);
    }
    // One month is 31 days of 86400 seconds whatever the real month's length.
    EXPECT_EQ(encode_time(2026, 3, 1, 0, 0, 0) - encode_time(2026, 2, 1, 0, 0, 0), 31u * 86400u);
}

TEST(ZkProtocol, AttendanceEntriesAreFortyBytesWithUserTimeAndPunch) {
    std::string data;
    std::string entries = attendance_entry(1, "0007", encode_time(2026, 3, 10, 8, 25, 0), 0) +
                          attendance_entry(2, "12", encode_time(2026, 3, 10, 17, 30, 0), 4);
    ASSERT_EQ(entries.size(), 2 * kAttendanceEntrySize);
    put_u32(data, static_cast<uint32_t>(entries.size()));
    data += entries;
    auto records = parse_attendance(data);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].user_id, "0007");
    EXPECT_EQ(records[0].timestamp, "2026-03-10 08:25:00");
    EXPECT_EQ(records[1].punch, 4);

    EXPECT_THROW(parse_attendance(data.substr(0, data.size() - 3)), std::runtime_error);
    EXPECT_TRUE(parse_attendance("").empty());
}

TEST(ZkProtocol, TheAuthKeyDependsOnPasswordAndSession) {
    EXPECT_EQ(auth_key(1234, 10).size(), 4u);
    EXPECT_EQ(auth_key(1234, 10)[2], static_cast<char>(50));
    EXPECT_NE(auth_key(1234, 10), auth_key(1235, 10));
    // The low byte of the session gives way to the tick count; the higher ones still change the key.
    EXPECT_NE(auth_key(1234, 10), auth_key(1234, 10 + 256));
}

}  // namespace
}  // namespace orvessa::devices::zk
