/*
 * Adapts wxTheClipboard to velk_clipboard_backend. Every operation opens the clipboard with
 * retries, does one transfer, closes it again and reports success. The primary-selection calls
 * switch the toolkit to the X primary selection and back around that sequence, only on GTK or X11;
 * on other platforms they return false. velk_install_wx_clipboard registers one shared instance.
 */
#include "widgets/wx/velk_wx_clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "widgets/core/velk_clipboard.h"

namespace {

// With 300 attempts 10 ms apart, an open that keeps failing blocks for about three seconds before
// giving up.
constexpr int open_attempts = 300;
constexpr int open_retry_ms = 10;

bool open_clipboard() {
    for (int attempt = 0; attempt < open_attempts; ++attempt) {
        if (wxTheClipboard->Open()) {
            return true;
        }
        wxMilliSleep(open_retry_ms);
    }
    return false;
}

class wx_clipboard : public velk_clipboard_backend {
  public:
    bool set_text(const std::wstring& text) override {
        // Suppresses the toolkit's error logging for this scope, so a failure is only reported
        // through the return value.
        wxLogNull quiet;
        if (!open_clipboard()) {
            return false;
        }
        // The clipboard takes over the data object allocated here.
        const bool ok = wxTheClipboard->SetData(new wxTextDataObject(wxString(text)));
        wxTheClipboard->Close();
        return ok;
    }
    bool set_primary_text(const std::wstring& text) override {
#if defined(__WXGTK__) || defined(__WXX11__)
        wxLogNull quiet;
        wxTheClipboard->UsePrimarySelection(true);
        bool ok = false;
        if (open_clipboard()) {
            ok = wxTheClipboard->SetData(new wxTextDataObject(wxString(text)));
            wxTheClipboard->Close();
        }
        // Switched back whether or not the write worked, so later calls use the ordinary clipboard
        // again.
        wxTheClipboard->UsePrimarySelection(false);
        return ok;
#else
        return false;
#endif
    }
    bool get_primary_text(std::wstring* text) override {
        // Cleared first so that every failure path leaves the output empty.
        text->clear();
#if defined(__WXGTK__) || defined(__WXX11__)
        wxLogNull quiet;
        wxTheClipboard->UsePrimarySelection(true);
        bool ok = false;
        if (open_clipboard()) {
            wxTextDataObject data;
            // Non-text contents count as failure rather than being read.
            ok = wxTheClipboard->IsSupported(wxDataFormat(wxDF_UNICODETEXT)) && wxTheClipboard->GetData(data);
            if (ok)
                *text = data.GetText().ToStdWstring();
            wxTheClipboard->Close();
        }
        wxTheClipboard->UsePrimarySelection(false);
        return ok;
#else
        return false;
#endif
    }
    bool get_text(std::wstring* text) override {
        wxLogNull quiet;
        text->clear();
        if (!open_clipboard()) {
            return false;
        }
        bool ok = false;
        if (wxTheClipboard->IsSupported(wxDataFormat(wxDF_UNICODETEXT))) {
            wxTextDataObject data;
            ok = wxTheClipboard->GetData(data);
            if (ok) {
                *text = data.GetText().ToStdWstring();
            }
        }
        wxTheClipboard->Close();
        return ok;
    }
};

}  // namespace

void velk_release_wx_primary_selection() {
#if defined(__WXGTK__) || defined(__WXX11__)
    // There is nothing to clear when the toolkit has no clipboard object.
    if (wxTheClipboard == nullptr)
        return;
    wxLogNull quiet;
    wxTheClipboard->UsePrimarySelection(true);
    wxTheClipboard->Clear();
    wxTheClipboard->UsePrimarySelection(false);
#endif
}

void velk_install_wx_clipboard() {
    // A function-local static is built once and lives until exit, so calling again only
    // re-registers the same object.
    static wx_clipboard backend;
    velk_set_clipboard_backend(&backend);
}
