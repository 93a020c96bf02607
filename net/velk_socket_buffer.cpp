/*
 * Keeps spare output buffers on one mutex-guarded free list linked through each buffer's next
 * field, with a count beside it. get pops a buffer and clears it, refilling eight at a time when
 * the list is empty. release and release_chain push buffers back, and nothing returns them to the
 * heap. try_write sends the unsent range once, through TLS or the plain socket, and records
 * progress in written, so a caller keeps the buffer until it returns 0 or -1.
 */
#include "net/velk_socket_buffer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <new>

#include "foundation/log.h"
#include "foundation/string_buffer.h"
#include "foundation/thread.h"
#include "net/velk_network_socket.h"

namespace {

constexpr int bulk_refill_count = 8;
constexpr int max_write_attempts = 5;

// Shared by every thread: first and count change only while lock is held.
struct socket_buffer_pool {
    velk_mutex lock;
    velk_socket_buffer* first = nullptr;
    int count = 0;
};

socket_buffer_pool pool;

// Called with the pool locked and empty.
void refill_locked() {
    // An allocation failure stops the loop but keeps the buffers already pushed, so get still
    // succeeds when at least one was made.
    for (int i = 0; i < bulk_refill_count; ++i) {
        auto* buffer = new (std::nothrow) velk_socket_buffer;
        if (buffer == nullptr) {
            library_code_notify("Error in velk_socket_buffer::get(), memory allocation failed.",
                                NOTIFY_HARDFAIL, MODULE_BULK_ALLOCATE);
            return;
        }
        buffer->next = pool.first;
        pool.first = buffer;
        ++pool.count;
    }
}

}  // namespace

velk_socket_buffer* velk_socket_buffer::get() {
    velk_mutex_lock guard(pool.lock);
    if (pool.first == nullptr) {
        refill_locked();
        if (pool.first == nullptr) {
            return nullptr;
        }
    }
    velk_socket_buffer* buffer = pool.first;
    pool.first = buffer->next;
    --pool.count;
    // Clearing next keeps the popped buffer from pointing into the free list once the caller links
    // it into a chain.
    buffer->next = nullptr;
    buffer->length = 0;
    buffer->written = 0;
    return buffer;
}

void velk_socket_buffer::release(velk_socket_buffer* buffer) {
    if (buffer == nullptr) {
        return;
    }
    velk_mutex_lock guard(pool.lock);
    buffer->next = pool.first;
    pool.first = buffer;
    ++pool.count;
}

void velk_socket_buffer::release_chain(velk_socket_buffer* first) {
    while (first != nullptr) {
        // next is read before release, which overwrites it with the free-list head.
        velk_socket_buffer* next = first->next;
        release(first);
        first = next;
    }
}

int velk_socket_buffer::free_count() {
    velk_mutex_lock guard(pool.lock);
    return pool.count;
}

int velk_socket_buffer::try_write(ssl_st* tls, velk_network_socket& net) {
    if (written >= length) {
        string_buffer text;
        text.appendf("Error in velk_socket_buffer::try_write(), data size was zero?  xlen was %d.",
                     length - written);
        library_code_notify(text.c_str(), NOTIFY_SOFTFAIL, MODULE_SERVER_SOCKET);
        return 0;
    }
    // Only an interrupted call is tried again, up to five attempts; five interruptions in a row
    // count as a failure.
    for (int attempt = 0; attempt < max_write_attempts; ++attempt) {
        int remaining = length - written;
        int result = 0;
        if (tls != nullptr) {
            ERR_clear_error();
            result = SSL_write(tls, data + written, remaining);
            if (result < 0) {
                result = 0;  // the read side and the channel notice a broken TLS stream
            }
        } else {
            result = net.send(data + written, remaining);
        }
        if (result == remaining) {
            written = length;
            return 0;
        }
        if (result >= 0) {
            // Example: length 1000, written 200 and a send of 300 bytes leave written at 500 and
            // return 1, so the next call starts at data + 500. A TLS failure, turned into 0 above,
            // also lands here and returns 1 with written unchanged.
            written = static_cast<uint16_t>(written + result);
            return 1;
        }
        switch (result) {
            case NET_ERR_INTERRUPTED:
                continue;
            case NET_ERR_WOULD_BLOCK:
                return 1;
            case NET_ERR_TIMEOUT:
            case NET_ERR_HOST_UNREACHABLE:
            case NET_ERR_CONNECTION_RESET:
            case NET_ERR_BROKEN_PIPE:
                return -1;
            default: {
                string_buffer text;
                text.appendf(
                    "Error in velk_socket_buffer::try_write(), write failed with velk_network_socket error "
                    "code %d.",
                    result);
                library_code_notify(text.c_str(), NOTIFY_PWARN, MODULE_SERVER_SOCKET);
                return -1;
            }
        }
    }
    return -1;
}
