#pragma once
// Sends the framework's log lines to standard error, where qvtalk's own messages go, keeping standard
// output for the game text. When standard error is a file, both write through its one open file, in
// append mode: opened a second time by name, the log would start at the beginning of the file and
// the two would overwrite each other.
void log_to_standard_error();
