// Windows edition of platform/screen_reader.h: UI Automation notification events. The event needs an
// element provider to come from; ours is the smallest one, standing for the program's window through
// the provider UI Automation makes for any window.

#include "platform/screen_reader.h"

#include <windows.h>

#include <ole2.h>
#include <uiautomationcore.h>

#include <atomic>
#include <utility>

#include "platform/win32/com_apartment.h"
#include "platform/win32/wide_text.h"

namespace {

// Not in the cross headers (whose API header is C only): the values and signatures as UI Automation
// documents them.
enum notification_kind { notification_kind_other = 4 };
enum notification_processing {
    notification_processing_important_most_recent = 1,
    notification_processing_all = 2,
};
using raise_notification_function = HRESULT(WINAPI*)(IRawElementProviderSimple*, int, int, BSTR, BSTR);
using host_provider_function = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using clients_listening_function = BOOL(WINAPI*)();

std::atomic<HWND> chosen_window{nullptr};

// The window the announcements come from: the one given, else this program's foreground window.
HWND announcing_window() {
    if (HWND given = chosen_window.load())
        return given;
    HWND foreground = GetForegroundWindow();
    DWORD process = 0;
    if (foreground && GetWindowThreadProcessId(foreground, &process) && process == GetCurrentProcessId())
        return foreground;
    return GetConsoleWindow();
}

// An element with nothing of its own: UI Automation takes its name and place from the window's
// provider, which it is hosted by.
class window_element final : public IRawElementProviderSimple {
  public:
    window_element(HWND window, host_provider_function host) : window_(window), host_(host) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object)
            return E_POINTER;
        if (id == IID_IUnknown || id == __uuidof(IRawElementProviderSimple)) {
            *object = static_cast<IRawElementProviderSimple*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override {
        if (!options)
            return E_POINTER;
        *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider |
                                                ProviderOptions_UseComThreading);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** pattern) override {
        if (!pattern)
            return E_POINTER;
        *pattern = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID, VARIANT* value) override {
        if (!value)
            return E_POINTER;
        VariantInit(value);  // VT_EMPTY: the host's value stands
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override {
        if (!host)
            return E_POINTER;
        *host = nullptr;
        return window_ && host_ ? host_(window_, host) : S_OK;
    }

  private:
    ~window_element() = default;
    HWND window_;
    host_provider_function host_;
    std::atomic<ULONG> references_{1};
};

// A BSTR that frees itself.
struct owned_bstr {
    BSTR text;
    explicit owned_bstr(const std::wstring& wide)
        : text(SysAllocStringLen(wide.c_str(), static_cast<UINT>(wide.size()))) {}
    ~owned_bstr() { SysFreeString(text); }
    owned_bstr(const owned_bstr&) = delete;
    owned_bstr& operator=(const owned_bstr&) = delete;
};

}  // namespace

struct platform_screen_reader::state {
    HMODULE library = nullptr;
    raise_notification_function raise = nullptr;
    host_provider_function host = nullptr;
    clients_listening_function listening = nullptr;

    ~state() {
        if (library)
            FreeLibrary(library);
    }
};

platform_screen_reader::platform_screen_reader(std::unique_ptr<state> s) : state_(std::move(s)) {}
platform_screen_reader::~platform_screen_reader() = default;

std::unique_ptr<platform_screen_reader> platform_screen_reader::open(std::string* why) {
    auto s = std::make_unique<state>();
    s->library = LoadLibraryW(L"UIAutomationCore.dll");
    if (!s->library) {
        if (why)
            *why =
                "UI Automation is not installed (UIAutomationCore.dll: " + win32_error_text(GetLastError()) +
                ")";
        return nullptr;
    }
    // Looked up, not linked: a system without them still starts, and is told why it is silent.
    s->raise = reinterpret_cast<raise_notification_function>(
        reinterpret_cast<void*>(GetProcAddress(s->library, "UiaRaiseNotificationEvent")));
    s->host = reinterpret_cast<host_provider_function>(
        reinterpret_cast<void*>(GetProcAddress(s->library, "UiaHostProviderFromHwnd")));
    s->listening = reinterpret_cast<clients_listening_function>(
        reinterpret_cast<void*>(GetProcAddress(s->library, "UiaClientsAreListening")));
    if (!s->raise) {
        if (why)
            *why =
                "this Windows has no UI Automation notifications (Windows 10 version 1709 or later has them)";
        return nullptr;
    }
    return std::unique_ptr<platform_screen_reader>(new platform_screen_reader(std::move(s)));
}

void platform_screen_reader::set_window(void* native_window) {
    chosen_window = static_cast<HWND>(native_window);
}

bool platform_screen_reader::announce(const std::string& utf8, bool cut_in, std::string* why) {
    if (!win32_join_com_apartment()) {
        if (why)
            *why = "COM could not be started on this thread";
        return false;
    }
    owned_bstr text(win32_wide(utf8));
    owned_bstr activity(L"Quorvane");
    window_element* element = new window_element(announcing_window(), state_->host);
    HRESULT result =
        state_->raise(element, notification_kind_other,
                      cut_in ? notification_processing_important_most_recent : notification_processing_all,
                      text.text, activity.text);
    element->Release();
    if (FAILED(result)) {
        if (why)
            *why = "UI Automation refused the announcement: " + win32_com_error_text(result);
        return false;
    }
    return true;
}

bool platform_screen_reader::reader_listening() const {
    return state_->listening && state_->listening();
}
