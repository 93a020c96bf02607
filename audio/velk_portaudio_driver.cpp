/*
 * Owns the one PortAudio stream and ties it to the mixer. start_portaudio() resets the mixer,
 * marks it running, opens and starts the default output stream, and waits for the callback thread
 * to clear first_callback_pending. Every later callback runs velk_audio_output_callback(), which
 * mixes straight into the device buffer. stop_portaudio() clears audio_enabled so that the
 * callback reports the stream complete, then stops, closes and terminates PortAudio and destroys
 * every playout. The two atomic flags are shared by the user-interface thread and the callback
 * thread.
 */
#include "audio/velk_portaudio_driver.h"

#include <portaudio.h>

#include <atomic>
#include <cstring>
#include <string>

#include "audio/velk_audio_mixer.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/string_buffer.h"

namespace {

constexpr int output_sample_rate = 44100;
constexpr int frames_per_buffer = 1024;

std::atomic<bool> audio_enabled{false};
std::atomic<bool> first_callback_pending{false};
PaStream* stream = nullptr;

void notify_audio(const char* text, int flags) {
    library_code_notify(text, flags, MODULE_CLIENT_AUDIO_PLAYOUT);
}

// Every driver message ends the PortAudio use it reports, so initialisations and terminations pair up.
void report_error(const char* routine, const char* text, PaError code) {
    string_buffer message;
    message.appendf("Error in %s(), '%s' - err code %d '%s'.", routine, text, static_cast<int>(code),
                    Pa_GetErrorText(code));
    notify_audio(message.c_str(), NOTIFY_SANITY);
    Pa_Terminate();
}

void report_warning(const char* routine, const char* text) {
    string_buffer message;
    message.appendf("Warning in %s() - %s.", routine, text);
    notify_audio(message.c_str(), NOTIFY_SOFTFAIL);
    Pa_Terminate();
}

int stream_callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                    PaStreamCallbackFlags, void*) {
    // A nonzero result, meaning audio was disabled, ends the stream with paComplete.
    return velk_audio_output_callback(static_cast<short*>(output), frames) == 0 ? paContinue : paComplete;
}

// Undoes start_portaudio()'s state after a failed open. The failure report has already terminated
// PortAudio, so the handle is only dropped, and stopping the mixer makes collect_finished()
// destroy every object.
bool fail_start() {
    audio_enabled = false;
    stream = nullptr;
    velk_audio_mixer::instance().set_running(false);
    velk_audio_mixer::instance().collect_finished();
    return false;
}

bool open_default_stream() {
    const char* routine = "velk_portaudio_driver_start";
    PaError error = Pa_Initialize();
    // From here on each failure goes through report_error or report_warning, whose Pa_Terminate
    // matches this Pa_Initialize.
    if (error != paNoError) {
        report_error(routine, "unable to initialize", error);
        return false;
    }
    PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (device == paNoDevice) {
        report_warning(routine, "no device available");
        return false;
    }
    string_buffer line;
    line.appendf("velk_portaudio_driver_start() - got audio device index %d.", device);
    notify_audio(line.c_str(), NOTIFY_INFO);
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (info == nullptr) {
        report_warning(routine, "bad device index");
        return false;
    }
    PaStreamParameters parameters;
    std::memset(&parameters, 0, sizeof parameters);
    parameters.device = device;
    parameters.channelCount = 2;
    // Two channels of paInt16 match the interleaved 16-bit frames that mix() writes.
    parameters.sampleFormat = paInt16;
    parameters.suggestedLatency = info->defaultLowOutputLatency;
    parameters.hostApiSpecificStreamInfo = nullptr;
    line.clear();
    line.appendf("Requested output latency = %.4f seconds, %d frames per buffer.",
                 parameters.suggestedLatency, frames_per_buffer);
    notify_audio(line.c_str(), NOTIFY_INFO);
    // Clipping and dithering are off because the mixer's limiter already keeps every sample within
    // 16-bit range.
    error = Pa_OpenStream(&stream, nullptr, &parameters, output_sample_rate, frames_per_buffer,
                          paClipOff | paDitherOff, stream_callback, nullptr);
    if (error != paNoError) {
        report_error(routine, "unable to open stream", error);
        return false;
    }
    // Set before starting, so the very first callback finds it and clears it.
    first_callback_pending = true;
    error = Pa_StartStream(stream);
    if (error != paNoError) {
        // The stream is closed before the report, since report_error terminates PortAudio.
        first_callback_pending = false;
        Pa_CloseStream(stream);
        report_error(routine, "unable to start stream", error);
        return false;
    }
    return true;
}

}  // namespace

bool velk_audio_output_enabled() {
    return audio_enabled.load();
}

int velk_audio_output_callback(short* out, unsigned long frames) {
    // Returning 1 while disabled makes the stream callback finish the stream.
    if (!audio_enabled) {
        return 1;
    }
    // The first callback only writes silence, frames × 2 channels, and clears the flag, which is
    // the signal start_portaudio() waits for.
    if (first_callback_pending) {
        std::memset(out, 0, frames * 2 * sizeof(short));
        first_callback_pending = false;
        return 0;
    }
    velk_audio_mixer::instance().mix(out, static_cast<int>(frames));
    // Checked again after mixing, so a stop that arrived during the mix ends the stream at once.
    return audio_enabled ? 0 : 1;
}

bool start_portaudio() {
    if (audio_enabled) {
        notify_audio("Error in start_portaudio(), audio already enabled.", NOTIFY_SANITY);
        return false;
    }
    velk_audio_mixer& mixer = velk_audio_mixer::instance();
    // Stopping first makes collect_finished() destroy any objects left from an earlier run;
    // running is then set so that queue() and collect_finished() leave the active list to mix().
    mixer.set_running(false);
    mixer.collect_finished();
    mixer.set_running(true);
    // Set before opening, otherwise the first callbacks would report the stream complete.
    audio_enabled = true;
    if (!open_default_stream()) {
        return fail_start();
    }
    // The callback thread proves it runs by clearing the flag; some hosts take a while to start.
    for (int waited = 0; waited < 10 && first_callback_pending; ++waited) {
        velk_sleep_ms(100);
    }
    if (first_callback_pending) {
        notify_audio("Error in start_portaudio(), interrupt handler did not start?  Continuing anyway.",
                     NOTIFY_SANITY);
        // Cleared so that the next callback mixes instead of writing silence.
        first_callback_pending = false;
    }
    return true;
}

void stop_portaudio() {
    const char* routine = "velk_portaudio_driver_stop";
    if (!audio_enabled) {
        notify_audio("stop_portaudio() called, but audio not enabled.  Retrying stop.", NOTIFY_INFO);
    }
    // Cleared first so that a callback still running returns 1 and stops asking the mixer for
    // frames.
    audio_enabled = false;
    if (stream != nullptr) {
        // A reported error terminates PortAudio, which closes the stream with it, so the handle is
        // dropped then as well: keeping it would leave a dangling handle for the next stop.
        PaError error = Pa_StopStream(stream);
        if (error != paNoError) {
            report_error(routine, "unable to stop stream", error);
        } else if ((error = Pa_CloseStream(stream)) != paNoError) {
            report_error(routine, "unable to close stream", error);
        } else {
            // The clean path also ends with Pa_Terminate, pairing the Pa_Initialize from start.
            Pa_Terminate();
        }
        stream = nullptr;
    }
    // Stopped before collecting, so collect_finished() destroys the active and incoming lists as
    // well.
    velk_audio_mixer::instance().set_running(false);
    velk_audio_mixer::instance().collect_finished();
}
