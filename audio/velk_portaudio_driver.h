#pragma once
// The audio output: one PortAudio stream on the default output device, 16-bit stereo at 44100 Hz,
// 1024 frames per buffer, whose callback runs the mixer. On a machine without an output device start
// fails, reports why and leaves audio stopped; the rest of the client carries on without sound.

// Opens and starts the stream; true on success. User-interface thread.
bool start_portaudio();
// Stops and closes the stream and disposes of every playout. Safe to call when stopped.
void stop_portaudio();
// The stream is meant to run.
bool velk_audio_output_enabled();

// The stream callback's work for `frames` frames into interleaved stereo `out`, exposed so that tests
// can drive it without a device: returns 0 to continue, 1 when the stream is complete.
int velk_audio_output_callback(short* out, unsigned long frames);
