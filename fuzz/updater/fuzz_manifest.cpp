// The file list path: raw bytes as a gzip stream through the inflater and line parser, and the same
// bytes as plain lines through the line parser alone.
#include <cstddef>
#include <cstdint>

#include <zlib.h>

#include <vector>

#include "foundation/log.h"
#include "updater/mzu_file_manifest.h"
#include "updater/velk_manifest_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    {
        mzu_file_manifest manifest;
        velk_manifest_stream stream(&manifest);
        stream.feed(data, size);
        stream.finish();
    }
    {
        // Compressed on the fly, so the parser sees these bytes as inflated text too.
        uLongf bound = compressBound(static_cast<uLong>(size));
        std::vector<Bytef> packed(bound);
        if (compress(packed.data(), &bound, data, static_cast<uLong>(size)) == Z_OK) {
            mzu_file_manifest manifest;
            velk_manifest_stream stream(&manifest);
            size_t half = bound / 2;
            stream.feed(packed.data(), half);
            stream.feed(packed.data() + half, bound - half);
            stream.finish();
        }
    }
    return 0;
}
