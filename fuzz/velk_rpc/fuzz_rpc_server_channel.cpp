// The server channel fed arbitrary client bytes.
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
    const int mode = (control & 1) ? velk_rpc_channel_base::mode_either : velk_rpc_channel_base::mode_auth;
    // The server signs with whatever key it holds; the built-in one serves here.
    velk_rpc_channel_authenticated channel(velk_own_key(), velk_rpc_channel_base::role_server, mode,
                                           velk_root_key());
    fuzz_drive_channel(channel, data, size, control >> 1);
    return 0;
}
