// The spoken scanner over game packets from a hostile server: after every packet the list is made
// again (as a listener of the model's updates) and every entry is said, with its details, the
// nearest planet and star, each key's move and Enter (whose packets go nowhere), and where each
// placed sound would come from.
//
// Input: the records of fuzz_game_packets: [packet selector byte][payload length, 2 bytes
// little-endian][payload].
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <google/protobuf/message_lite.h>

#include "client_rpc/packet_table.h"
#include "displays/sound_source.h"
#include "displays/spoken_scanner.h"
#include "foundation/clock.h"
#include "foundation/event_queue.h"
#include "foundation/log.h"
#include "game/game_model.h"
#include "game/game_model_updates.h"
#include "game/game_server_port.h"

namespace {

class counting_port : public game_server_port {
  public:
    bool is_playing() const override { return true; }
    bool send_game_packet(const char*, const google::protobuf::MessageLite& message) override {
        sent_bytes += message.ByteSizeLong();
        return true;
    }
    size_t sent_bytes = 0;
};

const std::vector<const char*> game_packets = [] {
    std::vector<const char*> names;
    for (const packet_row& row : packet_table()) {
        if (row.group == packet_group::game)
            names.push_back(row.name);
    }
    return names;
}();

void say_everything(spoken_scanner& scanner, uint8_t key) {
    size_t said = 0;
    for (const scanner_entry& entry : scanner.entries()) {
        said += scanner.entry_words(entry).size() + scanner.entry_details(entry).size();
        if (entry.distance < 0)
            __builtin_trap();  // a distance is never negative
    }
    said += scanner.nearest().size() + scanner.current().size();
    switch (key % 5) {
        case 0:
            said += scanner.move(1).size();
            break;
        case 1:
            said += scanner.move(-1).size();
            break;
        case 2:
            said += scanner.to_last().size();
            break;
        case 3:
            said += scanner.details().size();
            break;
        default:
            said += scanner.activate().size();
            break;
    }
    if (!scanner.entries().empty() && scanner.place() >= scanner.entries().size())
        __builtin_trap();  // the place always names an entry
    for (const char* sound : {"ship/dock", "ship/scan", "ship/arrive", "ship/land", "ui/beep"}) {
        const sound_source source = source_of_sound(sound, scanner);
        if (source.placed &&
            (!(source.bearing >= 0 && source.bearing < 360) || !(source.distance >= 0) || !(source.near > 0)))
            __builtin_trap();  // a placed sound has a bearing, a distance and a near distance
    }
    (void)said;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velk_log_sink().open("/dev/null");
    log_level = 3;
    velk_test_clock_set_ms(1000000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    counting_port port;
    {
        game_model model(&port);
        game_model_updates updates(model, nullptr);
        spoken_scanner scanner(model, &port);
        updates.add_listener(&scanner);
        size_t at = 0;
        while (at + 3 <= size) {
            const uint8_t selector = data[at];
            const char* name = game_packets[selector % game_packets.size()];
            size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
            at += 3;
            if (length > size - at)
                length = size - at;
            updates.apply_packet(name, data + at, length);
            at += length;
            say_everything(scanner, selector);
            velk_test_clock_advance_ms(100);
            velk_event_queue::instance().run_due();
        }
        updates.disconnect();
        say_everything(scanner, 0);
    }
    velk_event_queue::instance().run_due();
    return 0;
}
