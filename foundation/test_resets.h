#pragma once
// One registry of the resets that put process-wide state (singletons, namespace-scope variables) back
// to its start, so a test fixture calls reset_process_state_for_tests() once instead of listing every
// library's reset (a forgotten one passes when each test case runs in its own process and fails when
// a test binary runs whole). Each library registers its resets in the file that owns the state, so a
// program gets exactly the resets of the code it links.
//
// Order: higher layers first (sockets are destroyed before the event queue and main loop they use;
// the character configuration before the system configuration it reads), then the foundation.

enum class reset_layer : int {
    foundation = 0,
    config = 1,
    net = 2,
    rpc = 3,
    widgets = 4,
    audio = 5,
    app = 6,
};

using reset_function = void (*)();

// Always true, so that a registration can initialise a namespace-scope constant.
bool register_reset_for_tests(reset_layer layer, const char* name, reset_function reset);

// Runs every registered reset, highest layer first, in registration order within a layer.
void reset_process_state_for_tests();
