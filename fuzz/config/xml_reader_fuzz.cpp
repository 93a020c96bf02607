// The XML reader over arbitrary bytes: the header check on the first line, then a walk that
// reads, skips and descends as the tag names say. Every text value read must come back the same
// after a trip through the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "config/xml_reader.h"
#include "config/xml_writer.h"
#include "foundation/log.h"

namespace {

void check_round_trip(const char* value) {
    velk_xml_string_writer writer;
    writer.write_leaf("v", value);
    velk_xml_string_reader reader(writer.text());
    char tag[16];
    char back[1000];
    if (!reader.read_tag(tag, sizeof tag) || !reader.read_data(back, sizeof back) ||
        strcmp(back, value) != 0) {
        abort();
    }
}

void walk(velk_xml_reader& reader, int depth) {
    char tag[1000];
    char text[1000];
    int number = 0;
    while (reader.read_tag(tag, sizeof tag)) {
        switch (strlen(tag) % 4) {
            case 0:
                if (reader.read_data(text, sizeof text)) {
                    check_round_trip(text);
                }
                break;
            case 1:
                reader.read_data(&number);
                break;
            case 2:
                reader.skip_data();
                break;
            default:
                if (depth < 8) {
                    walk(reader, depth + 1);
                } else {
                    reader.skip_data();
                }
                break;
        }
        if (reader.open_tag_count() > velk_xml_reader::max_open_tags) {
            abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    log_level = 0;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    size_t line_end = bytes.find('\n');
    std::string first_line(bytes.substr(0, line_end == std::string_view::npos ? bytes.size() : line_end));
    velk_xml_string_reader reader(line_end == std::string_view::npos ? "" : bytes.substr(line_end + 1));
    reader.check_xml_header_string(first_line.c_str());
    walk(reader, 0);

    velk_xml_string_reader whole(bytes);
    walk(whole, 0);
    return 0;
}
