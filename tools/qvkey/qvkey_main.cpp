// qvkey: key sets for the RPC layer's authenticated channel.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/standard_options.h"
#include "tools/qvkey/qvkey_commands.h"

namespace {
// Shared by the standard-option answer and by usage(), so both print the same text.
const char* const usage_text =
    "usage:\n"
    "  qvkey generate NAME ID BITS OUT_PREFIX   writes OUT_PREFIX.pub and OUT_PREFIX.key\n"
    "  qvkey certify SUBJECT.key CERTIFIER.key  adds a certificate (rewrites SUBJECT.key and .pub)\n"
    "  qvkey scramble KEY_TEXT_FILE PASS OUT    writes the scrambled blob of a key text\n"
    "  qvkey emit-cpp SYMBOL BLOB_FILE          prints C++ data for a built-in blob\n"
    "  qvkey show KEY_TEXT_FILE [CERTIFIER.pub] prints name, id, certificates, and checks them\n";

void usage() {
    fputs(usage_text, stderr);
}
}  // namespace

int main(int argc, char** argv) {
    if (answer_standard_option(argc, argv, "qvkey", usage_text))
        return 0;
    if (argc < 2) {
        usage();
        return 2;
    }
    const char* command = argv[1];
    // Each command needs its exact argument count; any other count, or an unknown command, falls
    // through to usage with status 2. atoi turns non-numeric bits into 0, which qvkey_generate
    // then rejects as out of range.
    if (strcmp(command, "generate") == 0 && argc == 6)
        return qvkey_generate(argv[2], argv[3], atoi(argv[4]), argv[5]);
    if (strcmp(command, "certify") == 0 && argc == 4)
        return qvkey_certify(argv[2], argv[3]);
    if (strcmp(command, "scramble") == 0 && argc == 5)
        return qvkey_scramble(argv[2], argv[3], argv[4]);
    if (strcmp(command, "emit-cpp") == 0 && argc == 4)
        return qvkey_emit_cpp(argv[2], argv[3]);
    // show takes an optional fourth argument, the certifier's public key file; without it nothing
    // is checked.
    if (strcmp(command, "show") == 0 && (argc == 3 || argc == 4))
        return qvkey_show(argv[2], argc == 4 ? argv[3] : nullptr);
    usage();
    return 2;
}
