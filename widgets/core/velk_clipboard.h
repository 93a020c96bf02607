// Clipboard text for the widgets, behind a replaceable backend.
//
// The window layer installs the toolkit's clipboard (widgets/wx/velk_wx_clipboard.h); until then,
// and in tests, a process-local clipboard holds the text, so text-selection code can be tested
// without a display.
#pragma once

#include <string>

class velk_clipboard_backend {
  public:
    virtual ~velk_clipboard_backend() = default;
    // False when the clipboard could not be written.
    virtual bool set_text(const std::wstring& text) = 0;
    // False (and an empty text) when the clipboard holds no text or could not be read.
    virtual bool get_text(std::wstring* text) = 0;
    // The X primary selection (what a middle click pastes elsewhere); false where there is none.
    virtual bool set_primary_text(const std::wstring& text) { return false; }
    virtual bool get_primary_text(std::wstring* text) { return false; }
};

// Stores the text as Unicode text; logs "Error in set_clipboard_data(), unable to open clipboard.\n"
// when that fails.
bool set_clipboard_data(const std::wstring& text);
bool get_clipboard_data(std::wstring* text);
// The primary selection, where the platform has one (X11); false elsewhere, and nothing is logged.
bool set_primary_selection(const std::wstring& text);
bool get_primary_selection(std::wstring* text);

// The same with 8-bit program text (UTF-8 at the boundary).
bool set_clipboard_text_utf8(const std::string& text);
bool get_clipboard_text_utf8(std::string* text);

// Installs a backend (not owned; null goes back to the process-local clipboard).
void velk_set_clipboard_backend(velk_clipboard_backend* backend);
velk_clipboard_backend* velk_get_clipboard_backend();

// UTF-8 <-> wide conversions used at the clipboard boundary; bad UTF-8 bytes become U+FFFD.
std::string velk_wide_to_utf8(const std::wstring& text, size_t max_bytes);
std::wstring velk_utf8_to_wide(const std::string& text);
