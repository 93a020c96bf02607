// Finding the web address under a click in one displayed row of text.
#pragma once

#include <cstddef>
#include <string_view>

// True when the byte at `offset` of `row` lies inside an address; [*start, *end] (inclusive) is then
// the address. Only the first 5999 bytes of the row are looked at.
bool velk_find_url(std::string_view row, size_t offset, size_t* start, size_t* end);

// Whether a byte may be part of an address at all.
bool velk_is_url_char(unsigned char c);
