// Windows edition of platform/system_voice.h: SAPI 5's ISpVoice, speaking asynchronously. The end
// of each text comes as a SAPI event, signalled through a Win32 event that a thread of ours waits on.

#include "platform/system_voice.h"

#include <windows.h>

#include <sapi.h>

#include <mutex>
#include <thread>
#include <utility>

#include "platform/win32/com_apartment.h"
#include "platform/win32/wide_text.h"

namespace {

// The event interest mask as SAPI wants it: the wanted events' bits plus its two check bits.
constexpr ULONGLONG event_bit(SPEVENTENUM event) {
    return 1ULL << event;
}
// The same mask goes in as both the signalled and the queued interest, so end-of-stream events
// both wake the waiter and stay queued for GetEvents.
constexpr ULONGLONG ended_interest =
    event_bit(SPEI_END_INPUT_STREAM) | event_bit(SPEI_RESERVED1) | event_bit(SPEI_RESERVED2);

// Nulls the pointer after releasing, so calling it again on the same pointer does nothing.
template <typename T>
void release(T*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

// A success leaves why untouched; a failure fills it with the step's description and the system's
// text for the code.
bool failed_with(HRESULT result, const char* what, std::string* why) {
    if (SUCCEEDED(result))
        return false;
    if (why)
        *why = std::string(what) + ": " + win32_com_error_text(result);
    return true;
}

// The installed voices' tokens; the caller releases each and the enumerator.
IEnumSpObjectTokens* voice_tokens() {
    // A failure at either step gives null, which callers treat as no voices; the category is
    // released either way, since only the enumerator is handed back.
    ISpObjectTokenCategory* category = nullptr;
    if (FAILED(CoCreateInstance(CLSID_SpObjectTokenCategory, nullptr, CLSCTX_ALL, IID_ISpObjectTokenCategory,
                                reinterpret_cast<void**>(&category))))
        return nullptr;
    IEnumSpObjectTokens* tokens = nullptr;
    if (FAILED(category->SetId(SPCAT_VOICES, FALSE)) ||
        FAILED(category->EnumTokens(nullptr, nullptr, &tokens)))
        tokens = nullptr;
    release(category);
    return tokens;
}

// The string comes from COM's task allocator, hence CoTaskMemFree; an unreadable token gives an
// empty name.
std::string token_name(ISpObjectToken* token) {
    wchar_t* description = nullptr;
    if (FAILED(token->GetStringValue(nullptr, &description)) || !description)
        return {};
    std::string name = win32_utf8(description);
    CoTaskMemFree(description);
    return name;
}

}  // namespace

// Shared by the caller's thread and the waiter thread, which holds a raw pointer to it, so the
// destructor must stop the waiter before anything here is freed.
struct platform_system_voice::state {
    ISpVoice* voice = nullptr;
    ended_function ended;
    // Manual-reset event, set only in the destructor to end the waiter's loop.
    HANDLE quit = nullptr;
    std::thread waiter;
    // Held while a text is handed over and its number noted, so that the end of a short text is
    // never looked at before the number it carries is known.
    std::mutex handing_over;
    // The stream number SAPI gave the latest Speak; only that stream's end reaches ended.
    ULONG last_stream = 0;

    // The waiter is joined before the voice is purged and released, so take_events never runs
    // against a released voice.
    ~state() {
        if (quit) {
            SetEvent(quit);
            if (waiter.joinable())
                waiter.join();
            CloseHandle(quit);
        }
        if (voice) {
            win32_join_com_apartment();
            voice->Speak(nullptr, SPF_PURGEBEFORESPEAK, nullptr);
            release(voice);
        }
    }

    // Hands on the end of the text spoken last; the ends of earlier, purged texts are only drained.
    void take_events() {
        std::lock_guard<std::mutex> guard(handing_over);
        SPEVENT event;
        ULONG fetched = 0;
        // One event per call until the queue is empty, so one notification that stands for several
        // queued events loses none.
        while (voice->GetEvents(1, &event, &fetched) == S_OK && fetched == 1) {
            // The end event carries no allocated parameter that would need freeing.
            if (event.eEventId == SPEI_END_INPUT_STREAM && event.ulStreamNum == last_stream && ended)
                ended();
        }
    }

    // Handle 0 is quit, handle 1 SAPI's event; quit being set or a failed wait ends the loop and
    // the thread.
    void wait_for_events(HANDLE notified) {
        win32_join_com_apartment();
        HANDLE handles[] = {quit, notified};
        while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
            take_events();
        }
    }
};

platform_system_voice::platform_system_voice(std::unique_ptr<state> s) : state_(std::move(s)) {}
platform_system_voice::~platform_system_voice() = default;

std::unique_ptr<platform_system_voice> platform_system_voice::open(ended_function ended, std::string* why) {
    if (!win32_join_com_apartment()) {
        if (why)
            *why = "COM could not be started on this thread";
        return nullptr;
    }
    auto s = std::make_unique<state>();
    s->ended = std::move(ended);
    HRESULT result = CoCreateInstance(CLSID_SpVoice, nullptr, CLSCTX_ALL, IID_ISpVoice,
                                      reinterpret_cast<void**>(&s->voice));
    if (failed_with(result, "no SAPI voice could be made", why))
        return nullptr;
    result = s->voice->SetInterest(ended_interest, ended_interest);
    // If SetInterest failed, SetNotifyWin32Event is skipped and result still holds that failure,
    // so the next check returns.
    if (!failed_with(result, "the SAPI voice gives no end events", why))
        result = s->voice->SetNotifyWin32Event();
    if (failed_with(result, "the SAPI voice gives no end events", why))
        return nullptr;
    HANDLE notified = s->voice->GetNotifyEventHandle();
    s->quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // On these early returns the unique_ptr destroys the state: a created quit event is set and
    // closed with no thread to join, and the voice is purged and released.
    if (!notified || !s->quit) {
        if (why)
            *why = "the SAPI voice gives no end events";
        return nullptr;
    }
    state* raw = s.get();
    s->waiter = std::thread([raw, notified] { raw->wait_for_events(notified); });
    return std::unique_ptr<platform_system_voice>(new platform_system_voice(std::move(s)));
}

bool platform_system_voice::speak(const std::string& utf8, bool cut_in, std::string* why) {
    win32_join_com_apartment();
    std::wstring text = win32_wide(utf8);
    // With cut_in, queued and speaking texts are purged first; their ends carry other stream
    // numbers and are only drained.
    DWORD flags = SPF_ASYNC | SPF_IS_NOT_XML | (cut_in ? SPF_PURGEBEFORESPEAK : 0);
    ULONG stream = 0;
    // Held from before Speak until last_stream is stored; take_events takes the same lock, so if a
    // short text numbered 7 ends at once, its event is compared with 7 and not with the previous
    // number.
    std::lock_guard<std::mutex> guard(state_->handing_over);
    HRESULT result = state_->voice->Speak(text.c_str(), flags, &stream);
    if (failed_with(result, "the SAPI voice refused the text", why))
        return false;
    state_->last_stream = stream;
    return true;
}

bool platform_system_voice::stop(std::string* why) {
    win32_join_com_apartment();
    // A null text with the purge flag empties the queue and cuts off the current text.
    return !failed_with(state_->voice->Speak(nullptr, SPF_PURGEBEFORESPEAK, nullptr),
                        "the SAPI voice would not stop", why);
}

bool platform_system_voice::set_rate_and_volume(int rate, int volume, std::string* why) {
    win32_join_com_apartment();
    if (failed_with(state_->voice->SetRate(rate), "the SAPI voice refused the rate", why))
        return false;
    return !failed_with(state_->voice->SetVolume(static_cast<USHORT>(volume)),
                        "the SAPI voice refused the volume", why);
}

bool platform_system_voice::select_voice(const std::string& name, std::string* why) {
    win32_join_com_apartment();
    IEnumSpObjectTokens* tokens = voice_tokens();
    bool chosen = false;
    HRESULT result = S_OK;
    ISpObjectToken* token = nullptr;
    // Stops at the first token whose name equals the given one byte for byte; result keeps
    // SetVoice's outcome until the tokens are released.
    while (tokens && !chosen && tokens->Next(1, &token, nullptr) == S_OK) {
        if (token_name(token) == name) {
            result = state_->voice->SetVoice(token);
            chosen = true;
        }
        release(token);
    }
    release(tokens);
    // A failed enumeration also lands here, reported as no voice of that name.
    if (!chosen) {
        if (why)
            *why = "no installed voice is called \"" + name + "\"";
        return false;
    }
    return !failed_with(result, "the SAPI voice refused the voice", why);
}

std::vector<std::string> platform_system_voice::voice_names() {
    win32_join_com_apartment();
    std::vector<std::string> names;
    IEnumSpObjectTokens* tokens = voice_tokens();
    ISpObjectToken* token = nullptr;
    // Tokens whose name cannot be read are skipped; a failed enumeration gives an empty list.
    while (tokens && tokens->Next(1, &token, nullptr) == S_OK) {
        std::string name = token_name(token);
        if (!name.empty())
            names.push_back(std::move(name));
        release(token);
    }
    release(tokens);
    return names;
}
