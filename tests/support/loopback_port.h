// Loopback ports for the test servers the tests start themselves (nginx, scripted HTTP peers).
#pragma once

// A port on 127.0.0.1 that was free a moment ago (0 when none could be had).
int free_loopback_port();
// Whether something accepts a TCP connection on 127.0.0.1 at `port`.
bool loopback_port_answers(int port);
