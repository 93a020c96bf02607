/*
 * Runs the mixer's four object lists. The user-interface thread pushes new objects onto incoming,
 * and mix() on the audio thread splices incoming onto active. mix() then sums one stereo frame at
 * a time and moves objects whose next_frame() returns 0 onto disposal. collect_finished() later
 * releases them on the user-interface thread. While running_ is true only the disposal list is
 * destroyed from outside mix(); once it is false all three lists are, which is also how the test
 * reset empties the mixer.
 */
#include "audio/velk_audio_mixer.h"

#include "audio/velk_audio_object.h"
#include "foundation/test_resets.h"

velk_audio_mixer& velk_audio_mixer::instance() {
    static velk_audio_mixer mixer;
    return mixer;
}

// The magnitude is taken in 64 bits so that negating INT_MIN cannot overflow. The segments meet
// without jumps: 16384 maps to itself, 32768 to 20480, 65536 to 24576, 131072 to 28672 and 262143
// to 32767, where the curve goes flat. Example: a sum of -20000 gives 20000/4+12288 = 17288,
// returned as -17288.
int velk_audio_mixer::limit(int sum) {
    int64_t m = sum < 0 ? -static_cast<int64_t>(sum) : sum;
    int64_t out;
    if (m < 16384) {
        out = m;
    } else if (m < 32768) {
        out = m / 4 + 12288;
    } else if (m < 65536) {
        out = m / 8 + 16384;
    } else if (m < 131072) {
        out = m / 16 + 20480;
    } else if (m < 262144) {
        out = m / 32 + 24576;
    } else {
        out = 32767;
    }
    return sum < 0 ? -static_cast<int>(out) : static_cast<int>(out);
}

int velk_audio_mixer::count_list(velk_audio_object* head) {
    int count = 0;
    for (; head != nullptr; head = head->next) {
        ++count;
    }
    return count;
}

void velk_audio_mixer::destroy_list(velk_audio_object* head) {
    while (head != nullptr) {
        // The link is read before release(), which by default deletes the object.
        velk_audio_object* next = head->next;
        head->release();
        head = next;
    }
}

velk_audio_object* velk_audio_mixer::take_incoming() {
    velk_mutex_lock guard(incoming_mutex_);
    velk_audio_object* list = incoming_;
    incoming_ = nullptr;
    return list;
}

velk_audio_object* velk_audio_mixer::take_disposal() {
    velk_mutex_lock guard(disposal_mutex_);
    velk_audio_object* list = disposal_;
    disposal_ = nullptr;
    return list;
}

void velk_audio_mixer::queue(velk_audio_object* object) {
    // Finished objects are freed here, on the user-interface thread, so that mix() never has to
    // free; while stopped nothing is collected here.
    if (running()) {
        collect_finished();
    }
    velk_mutex_lock guard(incoming_mutex_);
    // Pushed at the head, so incoming holds the newest object first.
    object->next = incoming_;
    incoming_ = object;
}

void velk_audio_mixer::collect_finished() {
    // While the audio thread may be mixing, active_ belongs to it, so only the disposal list is
    // touched.
    if (running()) {
        destroy_list(take_disposal());
        return;
    }
    // The mixer mutex keeps out any late mix() call while all three lists are destroyed; taking
    // the other two mutexes inside it follows the lock order.
    velk_mutex_lock guard(mixer_mutex_);
    destroy_list(active_);
    active_ = nullptr;
    destroy_list(take_incoming());
    destroy_list(take_disposal());
}

void velk_audio_mixer::mix(int16_t* out, int frames) {
    // Held for the whole call, which is what keeps collect_finished() from destroying active
    // objects in the middle of a mix.
    velk_mutex_lock guard(mixer_mutex_);
    // The whole incoming list goes in front of active_ in one splice, keeping its order.
    if (velk_audio_object* incoming = take_incoming()) {
        velk_audio_object* tail = incoming;
        while (tail->next != nullptr) {
            tail = tail->next;
        }
        tail->next = active_;
        active_ = incoming;
    }
    velk_audio_object* finished = nullptr;
    velk_audio_object* finished_tail = nullptr;
    for (int frame = 0; frame < frames; ++frame) {
        int left_sum = 0;
        int right_sum = 0;
        // link points at the pointer that holds the current object, so an object is unlinked with
        // one assignment and no previous-node bookkeeping.
        velk_audio_object** link = &active_;
        while (*link != nullptr) {
            velk_audio_object* object = *link;
            int left = 0;
            int right = 0;
            if (object->next_frame(&left, &right) != 0) {
                left_sum += left;
                right_sum += right;
                link = &object->next;
                continue;
            }
            *link = object->next;
            object->next = nullptr;
            // Finished objects are appended in order; one that returns 0 adds nothing to this
            // frame and is never asked again.
            if (finished_tail == nullptr) {
                finished = object;
            } else {
                finished_tail->next = object;
            }
            finished_tail = object;
        }
        // limit() keeps each sum within 16-bit range, so the cast cannot wrap.
        out[2 * frame] = static_cast<int16_t>(limit(left_sum));
        out[2 * frame + 1] = static_cast<int16_t>(limit(right_sum));
    }
    // Moved to disposal once per call, after all frames, so disposal_mutex_ is held only for this
    // splice.
    if (finished != nullptr) {
        velk_mutex_lock disposal_guard(disposal_mutex_);
        finished_tail->next = disposal_;
        disposal_ = finished;
    }
}

int velk_audio_mixer::incoming_count() {
    velk_mutex_lock guard(incoming_mutex_);
    return count_list(incoming_);
}

int velk_audio_mixer::active_count() {
    velk_mutex_lock guard(mixer_mutex_);
    return count_list(active_);
}

int velk_audio_mixer::disposal_count() {
    velk_mutex_lock guard(disposal_mutex_);
    return count_list(disposal_);
}

// Stopping first makes collect_finished() destroy the active and incoming lists as well.
void velk_audio_mixer::reset_for_tests() {
    set_running(false);
    collect_finished();
}

// Tests put this state back through reset_process_state_for_tests().
namespace {
// Registered during static initialisation; the flag only exists to make the call.
[[maybe_unused]] const bool velk_audio_mixer_reset_registered = register_reset_for_tests(
    reset_layer::audio, "velk_audio_mixer", [] { velk_audio_mixer::instance().reset_for_tests(); });
}  // namespace
