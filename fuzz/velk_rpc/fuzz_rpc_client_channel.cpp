// The client channel (negotiation, proto framer, authenticated channel, and the interface once in
// data mode) fed arbitrary server bytes.
#include <string>

#include "foundation/log.h"
#include "fuzz/velk_rpc/fuzz_support.h"
#include "velk_rpc/velk_builtin_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    data++;
    size--;
    // Bit 0: a client without authentication (reaches the interface with any frames).
    const int mode = (control & 1) ? velk_rpc_channel_base::mode_noauth : velk_rpc_channel_base::mode_auth;
    velk_rpc_channel_authenticated channel(velk_own_key(), velk_rpc_channel_base::role_client, mode,
                                           velk_root_key());
    char request[64];
    channel.tx_get_bytes(request, sizeof(request));
    fuzz_drive_channel(channel, data, size, control >> 1);
    return 0;
}
