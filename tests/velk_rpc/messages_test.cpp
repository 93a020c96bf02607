/*
 * Checks protobuf behaviour that the frames depend on. It covers the type names written into frame
 * headers and shows that a bytes field takes any bytes while a string field rejects invalid UTF-8,
 * truncated input and undefined wire types. It also pins the ten-byte varint encoding of a
 * negative int and shows that unknown fields survive a parse and reserialize unchanged.
 */
#include <gtest/gtest.h>

#include "client_rpc/proto/vci_rpc_base.pb.h"
#include "client_rpc/proto/vci_rpc_socket_generic.pb.h"
#include "velk_rpc/proto/velk_proto_framer_frameinfo.pb.h"
#include "velk_rpc/proto/velk_rpc_keepalive.pb.h"

namespace {

TEST(Messages, TypeNamesAreWhatFramesCarry) {
    EXPECT_EQ(velk_client_rpc::text_block().GetTypeName(), "velk_client_rpc.text_block");
    EXPECT_EQ(velk_client_rpc::version_info().GetTypeName(), "velk_client_rpc.version_info");
    EXPECT_EQ(velk_server_rpc::keepalive_info().GetTypeName(), "velk_server_rpc.keepalive_info");
    EXPECT_EQ(velk_rpc::velk_proto_framer_frameinfo().GetTypeName(), "velk_rpc.velk_proto_framer_frameinfo");
}

TEST(Messages, BytesFieldTakesAnythingStringFieldsNeedUtf8) {
    const std::string not_utf8("\x0a\x02\xff\xfe", 4);  // field 1, two bytes
    velk_client_rpc::text_block text;
    EXPECT_TRUE(text.ParseFromString(not_utf8));
    EXPECT_EQ(text.text(), "\xff\xfe");
    velk_client_rpc::version_info version;
    // The same bytes go into version_info, whose field 1 is a string, so the 0xff 0xfe content
    // makes the whole parse fail.
    EXPECT_FALSE(version.ParseFromString(not_utf8));
    // The length byte claims 5 bytes, but only 3 follow.
    EXPECT_FALSE(
        version.ParseFromString(std::string("\x0a\x05"
                                            "abc",
                                            5)))
        << "truncated";
    // Tag 0x0f is field 1 with wire type 7, which the protobuf wire format does not define.
    EXPECT_FALSE(version.ParseFromString(std::string("\x0f\x01", 2))) << "invalid wire type";
    // A valid but different wire type for a known field is kept as an unknown field by the
    // protobuf runtime, leaving the field empty.
    ASSERT_TRUE(version.ParseFromString(std::string("\x08\x01", 2)));
    EXPECT_EQ(version.client_version(), "");
}

TEST(Messages, NegativeIntIsATenByteVarint) {
    velk_client_rpc::generic_kv_event event;
    event.set_kvalue_int(-1);
    // Tag 0x18 is field 3 as a varint. An int32 of -1 is sign-extended to 64 bits, giving nine
    // 0xff bytes and a final 0x01.
    EXPECT_EQ(event.SerializeAsString(), std::string("\x18\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11));
}

TEST(Messages, UnknownFieldsArePreserved) {
    // 0x78 is (15 << 3) | 0, so field 15 is a varint that keepalive_info does not declare.
    const std::string with_unknown = std::string("\x08\x05", 2) + std::string("\x78\x07", 2);  // field 15 = 7
    velk_server_rpc::keepalive_info info;
    ASSERT_TRUE(info.ParseFromString(with_unknown));
    EXPECT_EQ(info.latency_ms(), 5);
    // The output equals the input byte for byte, so the unknown field is re-emitted after
    // latency_ms.
    EXPECT_EQ(info.SerializeAsString(), with_unknown);
}

}  // namespace
