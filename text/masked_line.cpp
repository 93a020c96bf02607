/*
 * Keeps the secret as raw UTF-8 bytes and builds the starred form by counting only lead bytes, so
 * a character of any byte length shows as one '*'.
 */
#include "text/masked_line.h"

namespace {
bool continuation_byte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}
}  // namespace

void masked_line::append(std::string_view utf8) {
    for (char byte : utf8) {
        if (byte != '\n' && byte != '\r')
            secret_.push_back(byte);
    }
}

void masked_line::remove_last_character() {
    // Trailing continuation bytes go first, then the lead byte: a two-byte 'é' loses both.
    while (!secret_.empty() && continuation_byte(static_cast<unsigned char>(secret_.back())))
        secret_.pop_back();
    if (!secret_.empty())
        secret_.pop_back();
}

std::string masked_line::shown() const {
    std::string stars;
    for (char byte : secret_) {
        if (!continuation_byte(static_cast<unsigned char>(byte)))
            stars.push_back('*');
    }
    return stars;
}
