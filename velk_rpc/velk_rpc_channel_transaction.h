// Transactions: a request that expects exactly one response or failure within its time-out.
#pragma once

#include <google/protobuf/message_lite.h>

#include <cstdint>
#include <functional>
#include <string>

#include "velk_rpc/velk_rpc_channel_handlers.h"

class velk_rpc_channel_interface;

// Failure codes of transactions (in a failure response's failure_code and in error_code).
enum : int {
    velk_rpc_error_serialize = 1,
    velk_rpc_error_too_large = 2,
    velk_rpc_error_bad_response = 4,
    velk_rpc_error_timeout = 30,
    velk_rpc_error_unknown_service = 50,
};

// Common base the channel interface works through: it sends request_message, later feeds
// on_response or on_timeout, and each path ends in on_complete, the one place a result is
// delivered.
class velk_rpc_channel_transaction_private_base {
  public:
    // A null service becomes the empty name, so service_name is always a valid string.
    explicit velk_rpc_channel_transaction_private_base(const char* service)
        : service_name(service ? service : "") {}
    virtual ~velk_rpc_channel_transaction_private_base() = default;
    virtual void on_response(const velk_frame_header& header, const uint8_t* payload, uint32_t size) = 0;
    // The interface argument is unused here; subclasses that override this still need to call
    // on_complete, or the owner never hears of the time-out.
    virtual void on_timeout(velk_rpc_channel_interface* interface) {
        error_code = velk_rpc_error_timeout;
        error_text = "transaction timeout";
        on_complete();
    }
    virtual const google::protobuf::MessageLite& request_message() const = 0;
    virtual void on_complete() = 0;

    // Stays 0 on success; on_response and on_timeout set a nonzero code (a peer's failure_code or
    // one of the enum values) together with error_text.
    int error_code = 0;
    std::string error_text;
    std::string service_name;
    velk_rpc_channel_transaction_private_base* next = nullptr;
    uint32_t transaction_id = 0;
    int timeout_ms = 15000;  // negative: never times out
    int remaining_ms = 15000;
};

template <typename Req, typename Resp>
class velk_rpc_channel_transaction_base : public velk_rpc_channel_transaction_private_base {
  public:
    explicit velk_rpc_channel_transaction_base(const char* service)
        : velk_rpc_channel_transaction_private_base(service) {}
    // A nonzero failure code in the header wins and the payload is not parsed; otherwise a payload
    // that does not parse as Resp gives code 4. In every case exactly one on_complete follows.
    void on_response(const velk_frame_header& header, const uint8_t* payload, uint32_t size) override {
        if (header.failure_code() != 0) {
            error_code = header.failure_code();
            error_text = header.failure_message();
        } else if (!velk_rpc_try_extract_proto("velk_rpc_channel_transaction_base",
                                               velk_rpc_type_name(Resp::default_instance()), header, payload,
                                               size, &response)) {
            error_code = velk_rpc_error_bad_response;
            error_text = "response proto parse failed";
        }
        on_complete();
    }
    const google::protobuf::MessageLite& request_message() const override { return request; }

    Req request;
    Resp response;
};

// Calls callback(transaction, context) on completion (response, failure or time-out).
template <typename Req, typename Resp, typename Ctx>
class velk_rpc_channel_transaction_cb_1arg : public velk_rpc_channel_transaction_base<Req, Resp> {
  public:
    using callback_type = void (*)(velk_rpc_channel_transaction_cb_1arg* transaction, Ctx* context);
    // A null callback makes completion silent; context is passed back as given and is not owned.
    velk_rpc_channel_transaction_cb_1arg(const char* service, callback_type callback, Ctx* context)
        : velk_rpc_channel_transaction_base<Req, Resp>(service), callback_(callback), context_(context) {}
    void on_complete() override {
        if (callback_)
            callback_(this, context_);
    }

  private:
    callback_type callback_;
    Ctx* context_;
};

// Calls a function on completion; the function sees error_code/error_text and the response.
template <typename Req, typename Resp>
class velk_rpc_transaction_fn : public velk_rpc_channel_transaction_base<Req, Resp> {
  public:
    using callback = std::function<void(velk_rpc_transaction_fn&)>;
    // With an empty fn, completion runs nothing.
    velk_rpc_transaction_fn(const char* service, callback fn)
        : velk_rpc_channel_transaction_base<Req, Resp>(service), fn_(std::move(fn)) {}
    void on_complete() override {
        if (fn_)
            fn_(*this);
    }

  private:
    callback fn_;
};
