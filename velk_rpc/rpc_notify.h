// printf-style front end to the framework's notify call, for the RPC layer's log lines.
#pragma once

#include <cstdarg>

#include "foundation/log.h"

// Formats into a fixed buffer (texts longer than the framework's 5,999 characters are cut) and
// hands the line to library_code_notify with the given severity and module.
void rpc_notify(int flags, int module, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Compares the first blank-delimited token of two texts, folding A to Z, over at most 400
// characters: the rule for service, packet, type and protocol names.
bool rpc_token_equal(const char* a, const char* b);

// Length of the first token of a text (ends at blank, tab, line feed or the end).
int rpc_token_length(const char* text);

// Sends the protobuf runtime's own messages (such as its report of invalid UTF-8 in a string field)
// to the framework's log instead of stderr. Idempotent; every channel interface calls it.
void velk_rpc_route_protobuf_log();
