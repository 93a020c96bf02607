#pragma once
// The socket registry's read and write passes select over at most 64 handles and leave every
// further socket out, so a server with more than 63 clients would stop accepting and stop serving
// the oldest connections. This pass waits for activity on all registry sockets (so the loop does not
// spin) and serves the ones the 64-handle passes skip. Run it between main-loop passes.
void registry_overflow_pass(int wait_ms);
