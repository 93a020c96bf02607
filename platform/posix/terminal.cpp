/*
 * Queries and adjusts standard input when it is a terminal, and reads input without waiting.
 */
#include "platform/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

bool platform_stdin_is_terminal() {
    return isatty(STDIN_FILENO) == 1;
}

void platform_stdin_set_echo(bool on) {
    termios settings{};
    // Does nothing when standard input is not a terminal or its settings cannot be read.
    if (!platform_stdin_is_terminal() || tcgetattr(STDIN_FILENO, &settings) != 0)
        return;
    if (on)
        settings.c_lflag |= ECHO;
    else
        settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
}

int platform_stdin_read_available(void* buffer, size_t size) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // A zero timeout makes this a check only: -1 means nothing waits or poll was interrupted, 0
    // means failure or end of input, otherwise the byte count.
    int ready = poll(&input, 1, 0);
    if (ready == 0 || (ready < 0 && errno == EINTR))
        return -1;
    if (ready < 0)
        return 0;
    ssize_t n;
    do {
        n = read(STDIN_FILENO, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n <= 0 ? 0 : static_cast<int>(n);
}
