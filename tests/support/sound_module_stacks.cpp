// Linked into the test programs that open the sound system. ALSA loads plugin modules (PulseAudio,
// JACK, sample-rate converters) while PortAudio scans the devices and unloads them when it ends;
// what those modules leak is then reported with a stack of two frames, the second in a module no
// longer mapped, which no suppression can name. The slower unwinder follows the stack through the
// sound library that loaded them, where scripts/lsan.supp names it. Only these programs pay for it:
// it makes every allocation several times dearer.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_HAS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QV_HAS_ASAN)
extern "C" const char* __lsan_default_options() {
    return "fast_unwind_on_malloc=0";
}
#endif
