#pragma once
// The scripts' own data that survives a restart (qv.store): a table of strings, numbers, booleans
// and nested tables, kept in "char_configs/<name>.store". The file is text: a first line, then one
// table whose entries are key and value in turn, each a token:
//
//   # quorvane store 1
//   {
//    s4:gold i120
//    s5:ships {
//     i1 s6:Aurora
//    }
//    s6:docked t
//   }
//
// "s<length>:<bytes>" a string (any bytes), "i<integer>", "n<number>" (a float, %.17g), "t" and "f"
// the booleans, "{" .. "}" a table. Keys are strings or numbers. The writer puts the keys in order
// (numbers first, then strings), so a file changes only where the data did. The reader takes any
// bytes: what does not parse is refused whole with the offset and why.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct store_entry;

struct store_value {
    enum class kind { string, integer, number, boolean, table };
    kind type = kind::table;
    std::string text;                  // string
    int64_t integer = 0;               // integer
    double number = 0;                 // number
    bool boolean = false;              // boolean
    std::vector<store_entry> entries;  // table

    static store_value of_string(std::string s);
    static store_value of_integer(int64_t i);
    static store_value of_number(double d);
    static store_value of_boolean(bool b);
};

struct store_entry {
    store_value key;
    store_value value;
};

// A saved store is at most this big, and nested at most this deep.
inline constexpr size_t max_store_bytes = 1u << 20;
inline constexpr int max_store_depth = 32;

// Whether a < b as keys in the written order.
bool store_key_less(const store_value& a, const store_value& b);

// The file's text; entries of every table sorted by key.
std::string write_store(const store_value& table);

struct store_read_result {
    store_value table;    // an empty table when refused
    std::string problem;  // empty, or "offset 12: a key must be a string or a number"
};
store_read_result read_store(std::string_view text);
