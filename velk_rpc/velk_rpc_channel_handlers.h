// Handlers that receive named packets and serve named transactions on a channel interface.
#pragma once

#include <google/protobuf/message_lite.h>

#include <cstdint>
#include <functional>
#include <string>

#include "velk_rpc/velk_proto_framer.h"

class velk_rpc_channel_interface;

// The full type name of a message class, computed once per class (GetTypeName builds a new string
// on every call, which the per-frame paths avoid).
const std::string& velk_rpc_type_name(const google::protobuf::MessageLite& message);

// Parses a payload into message when the header names the expected type; logs and returns false
// otherwise. `where` names the calling class in the log texts.
bool velk_rpc_try_extract_proto(const char* where, const std::string& expected_type,
                                const velk_frame_header& header, const uint8_t* payload, uint32_t size,
                                google::protobuf::MessageLite* message);

class velk_rpc_channel_packet_handler_base {
  public:
    velk_rpc_channel_packet_handler_base(const char* service_name, std::string expected_type)
        : service_name(service_name ? service_name : ""),
          expected_type(std::move(expected_type)),
          has_name(service_name != nullptr) {}
    virtual ~velk_rpc_channel_packet_handler_base() = default;
    virtual void handle_packet(velk_rpc_channel_interface* interface, const velk_frame_header& header,
                               const uint8_t* payload, uint32_t size) = 0;

    std::string service_name;
    std::string expected_type;
    bool has_name;
    velk_rpc_channel_packet_handler_base* next = nullptr;
};

// A packet handler for message type M; concrete handlers implement do_packet_handler. The message
// object is kept and reused from packet to packet.
template <typename M>
class velk_rpc_channel_packet_handler : public velk_rpc_channel_packet_handler_base {
  public:
    explicit velk_rpc_channel_packet_handler(const char* service_name)
        : velk_rpc_channel_packet_handler_base(service_name, velk_rpc_type_name(M::default_instance())) {}

    void handle_packet(velk_rpc_channel_interface* interface, const velk_frame_header& header,
                       const uint8_t* payload, uint32_t size) override {
        if (!velk_rpc_try_extract_proto("velk_rpc_channel_packet_handler", expected_type, header, payload,
                                        size, &message_)) {
            return;
        }
        do_packet_handler(interface, header, message_);
    }
    virtual void do_packet_handler(velk_rpc_channel_interface* interface, const velk_frame_header& header,
                                   M& message) = 0;

  private:
    M message_;
};

// A packet handler that calls a function with the parsed message.
template <typename M>
class velk_rpc_packet_callback_handler : public velk_rpc_channel_packet_handler<M> {
  public:
    using callback = std::function<void(velk_rpc_channel_interface*, const velk_frame_header&, M&)>;
    velk_rpc_packet_callback_handler(const char* service_name, callback fn)
        : velk_rpc_channel_packet_handler<M>(service_name), fn_(std::move(fn)) {}
    void do_packet_handler(velk_rpc_channel_interface* interface, const velk_frame_header& header,
                           M& message) override {
        fn_(interface, header, message);
    }

  private:
    callback fn_;
};

// A packet handler that takes the raw payload bytes of any type.
class velk_rpc_raw_packet_handler : public velk_rpc_channel_packet_handler_base {
  public:
    using callback = std::function<void(const velk_frame_header&, const uint8_t*, uint32_t)>;
    velk_rpc_raw_packet_handler(const char* service_name, callback fn)
        : velk_rpc_channel_packet_handler_base(service_name, std::string()), fn_(std::move(fn)) {}
    void handle_packet(velk_rpc_channel_interface*, const velk_frame_header& header, const uint8_t* payload,
                       uint32_t size) override {
        fn_(header, payload, size);
    }

  private:
    callback fn_;
};

class velk_rpc_channel_transaction_handler_base {
  public:
    velk_rpc_channel_transaction_handler_base(const char* service_name, std::string expected_type)
        : service_name(service_name ? service_name : ""),
          expected_type(std::move(expected_type)),
          has_name(service_name != nullptr) {}
    virtual ~velk_rpc_channel_transaction_handler_base() = default;
    virtual void handle_request(velk_rpc_channel_interface* interface, const velk_frame_header& header,
                                const uint8_t* payload, uint32_t size) = 0;

    std::string service_name;
    std::string expected_type;
    bool has_name;
    velk_rpc_channel_transaction_handler_base* next = nullptr;
};

// Sends the answer of a served request (defined with the interface).
void velk_rpc_send_served_response(velk_rpc_channel_interface* interface, uint32_t transaction_id,
                                   int error_code, const std::string& error_text,
                                   const google::protobuf::MessageLite& response);

// A transaction handler for request type Req and response type Resp; concrete handlers implement
// serve, setting *out_error_code (and text) to answer with a failure instead.
template <typename Req, typename Resp>
class velk_rpc_channel_transaction_handler : public velk_rpc_channel_transaction_handler_base {
  public:
    explicit velk_rpc_channel_transaction_handler(const char* service_name)
        : velk_rpc_channel_transaction_handler_base(service_name,
                                                    velk_rpc_type_name(Req::default_instance())) {}

    void handle_request(velk_rpc_channel_interface* interface, const velk_frame_header& header,
                        const uint8_t* payload, uint32_t size) override {
        if (!velk_rpc_try_extract_proto("velk_rpc_channel_transaction_handler", expected_type, header,
                                        payload, size, &request_)) {
            return;
        }
        response_.Clear();
        int error_code = 0;
        error_text_.clear();
        serve(interface, header, request_, response_, &error_code, &error_text_);
        velk_rpc_send_served_response(interface, header.transaction_id(), error_code, error_text_, response_);
    }
    virtual void serve(velk_rpc_channel_interface* interface, const velk_frame_header& header,
                       const Req& request, Resp& response, int* out_error_code,
                       std::string* out_error_text) = 0;

  private:
    Req request_;
    Resp response_;
    std::string error_text_;
};

// A transaction handler that calls a function to serve each request.
template <typename Req, typename Resp>
class velk_rpc_transaction_callback_handler : public velk_rpc_channel_transaction_handler<Req, Resp> {
  public:
    using callback = std::function<void(const Req&, Resp&, int* out_error_code, std::string* out_error_text)>;
    velk_rpc_transaction_callback_handler(const char* service_name, callback fn)
        : velk_rpc_channel_transaction_handler<Req, Resp>(service_name), fn_(std::move(fn)) {}
    void serve(velk_rpc_channel_interface*, const velk_frame_header&, const Req& request, Resp& response,
               int* out_error_code, std::string* out_error_text) override {
        fn_(request, response, out_error_code, out_error_text);
    }

  private:
    callback fn_;
};
