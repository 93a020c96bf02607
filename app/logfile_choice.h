// What Save Logfile writes: the format follows the name the player typed, not the filter that
// happened to be selected. ".txt" is plain text, ".htm" and ".html" are HTML (any case); a name
// without an ending gets the selected filter's ending and format; any other ending keeps the name
// and takes the filter's format.
#pragma once

#include <string>

struct logfile_choice {
    std::string path;
    bool plain = false;
};

// `filter_index`: 0 "Save as HTML" (*.html), 1 "Save as Plain Text" (*.txt).
logfile_choice choose_logfile_format(const std::string& path, int filter_index);

// Writes the log and returns the line that tells the player how it went (opened, written and closed
// in full, or which step failed: nothing is reported saved that is not).
std::string write_logfile(const logfile_choice& choice, const std::string& text);
