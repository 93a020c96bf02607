/*
 * Converts qv.store between a Lua table and a store_value tree in both directions. Reading walks
 * the table with lua_next through one lua_store_reader, which appends entries key by key and stops
 * at the first cycle, over-deep nesting, unsupported type or running size above max_store_bytes,
 * keeping that failure's text. Writing builds fresh tables recursively with push_table and
 * push_value, reached only inside lua_pcall through push_tree or install_tree, so a memory or
 * stack error becomes a false return. install_store also keeps the table in the registry, where
 * read_installed_store reads it back.
 */
#include "scripting/lua_store.h"

#include <lua.hpp>

#include <cmath>
#include <vector>

namespace {

// What a value costs in the written file beside its own bytes, roughly: enough to refuse a table of
// a million empty strings long before the text is built.
constexpr size_t bytes_per_item = 4;

// One reader per conversion: size_ and open_tables_ accumulate over the whole tree, and why_ holds
// the failure that ended it.
class lua_store_reader {
  public:
    explicit lua_store_reader(lua_State* L) : L_(L) {}

    bool read_table(int index, const std::string& path, store_value* out, int depth) {
        index = lua_absindex(L_, index);
        // The root is depth 0, so at most max_store_depth levels of tables, root included, are
        // accepted.
        if (depth >= max_store_depth)
            return fail(path + " is nested more than " + std::to_string(max_store_depth) + " tables deep");
        // Only tables on the current path are in open_tables_: a cycle is refused, but a table
        // reached from two branches is read twice and charged twice.
        const void* identity = lua_topointer(L_, index);
        for (const void* open : open_tables_)
            if (open == identity)
                return fail(path + " holds itself");
        // Room for the key and value lua_next pushes; lua_checkstack raises no error, so this
        // failure returns cleanly.
        if (!lua_checkstack(L_, 4))
            return fail(path + " is nested too deep");
        open_tables_.push_back(identity);
        *out = store_value{};
        // Entries are appended in lua_next order, which Lua does not fix.
        lua_pushnil(L_);
        while (lua_next(L_, index) != 0) {
            store_value key;
            std::string key_name;
            if (!read_key(-2, path, &key, &key_name) ||
                !read_value(-1, path + "." + key_name, &key, out, depth)) {
                // Pops the pair lua_next left, so a failure leaves the stack as it was on entry.
                lua_pop(L_, 2);
                open_tables_.pop_back();
                return false;
            }
            // Only the value goes: lua_next needs the key on top to find the next pair.
            lua_pop(L_, 1);
        }
        open_tables_.pop_back();
        return true;
    }

    const std::string& why() const { return why_; }

  private:
    bool fail(const std::string& why) {
        why_ = why;
        return false;
    }

    bool count(size_t bytes) {
        // Worked numbers with bytes_per_item 4: a 3-byte string value adds 7, a number value 28, a
        // boolean 5, a numeric key 24 whatever its digits.
        size_ += bytes + bytes_per_item;
        if (size_ > max_store_bytes)
            return fail("it is larger than " + std::to_string(max_store_bytes >> 20) + " MiB");
        return true;
    }

    bool read_key(int index, const std::string& path, store_value* key, std::string* name) {
        switch (lua_type(L_, index)) {
            case LUA_TSTRING: {
                size_t length = 0;
                const char* bytes = lua_tolstring(L_, index, &length);
                *key = store_value::of_string(std::string(bytes, length));
                *name = key->text;
                return count(length);
            }
            case LUA_TNUMBER:
                // Integer and float keys keep their kinds; a float key is named with
                // std::to_string, so 1.5 appears in paths as [1.500000].
                if (lua_isinteger(L_, index)) {
                    *key = store_value::of_integer(lua_tointeger(L_, index));
                    *name = "[" + std::to_string(key->integer) + "]";
                } else {
                    *key = store_value::of_number(lua_tonumber(L_, index));
                    *name = "[" + std::to_string(key->number) + "]";
                }
                return count(20);
            default:
                return fail(path + " has a key that is a " +
                            std::string(lua_typename(L_, lua_type(L_, index))) +
                            ": keys are strings or numbers");
        }
    }

    bool read_value(int index, const std::string& path, store_value* key, store_value* table, int depth) {
        store_value value;
        switch (lua_type(L_, index)) {
            case LUA_TSTRING: {
                size_t length = 0;
                const char* bytes = lua_tolstring(L_, index, &length);
                if (!count(length))
                    return false;
                value = store_value::of_string(std::string(bytes, length));
                break;
            }
            case LUA_TNUMBER:
                value = lua_isinteger(L_, index) ? store_value::of_integer(lua_tointeger(L_, index))
                                                 : store_value::of_number(lua_tonumber(L_, index));
                if (!count(24))
                    return false;
                break;
            case LUA_TBOOLEAN:
                value = store_value::of_boolean(lua_toboolean(L_, index) != 0);
                if (!count(1))
                    return false;
                break;
            case LUA_TTABLE:
                // A nested table pays 4 plus bytes_per_item for itself before its contents are
                // counted.
                if (!count(4) || !read_table(index, path, &value, depth + 1))
                    return false;
                break;
            default:
                return fail(path + " is a " + lua_typename(L_, lua_type(L_, index)) +
                            ": the store keeps strings, numbers, booleans and tables");
        }
        // The key is moved from, so the caller's key is spent after this call.
        table->entries.push_back({std::move(*key), std::move(value)});
        return true;
    }

    lua_State* L_;
    std::vector<const void*> open_tables_;
    size_t size_ = 0;
    std::string why_;
};

void push_value(lua_State* L, const store_value& value);

void push_table(lua_State* L, const store_value& table) {
    // Raises a Lua error when the stack cannot grow, which the surrounding lua_pcall turns into a
    // false return.
    luaL_checkstack(L, 4, "the store is nested too deep");
    // Above a million entries the size hint drops to 0, keeping the int cast in range; the table
    // then grows as entries go in.
    lua_createtable(L, 0, int(table.entries.size() > 1000000 ? 0 : table.entries.size()));
    for (const auto& [key, value] : table.entries) {
        push_value(L, key);
        push_value(L, value);
        // Pops the key and value, leaving the new table at -3's owner position on top for the next
        // pair.
        lua_rawset(L, -3);
    }
}

void push_value(lua_State* L, const store_value& value) {
    switch (value.type) {
        case store_value::kind::string:
            lua_pushlstring(L, value.text.data(), value.text.size());
            break;
        case store_value::kind::integer:
            lua_pushinteger(L, value.integer);
            break;
        case store_value::kind::number:
            lua_pushnumber(L, value.number);
            break;
        case store_value::kind::boolean:
            lua_pushboolean(L, value.boolean);
            break;
        case store_value::kind::table:
            push_table(L, value);
            break;
    }
}

// Runs inside lua_pcall: only the tree's own pointer crosses, so an error's longjmp skips no C++
// object.
int push_tree(lua_State* L) {
    const auto* table = static_cast<const store_value*>(lua_touserdata(L, 1));
    push_table(L, *table);
    return 1;
}

const char* const registry_key = "qv.store";

int install_tree(lua_State* L) {
    const auto* table = static_cast<const store_value*>(lua_touserdata(L, 1));
    push_table(L, *table);
    // A copy goes to the registry so the saved tree survives a script replacing qv.store; qv.store
    // is set only when the global qv is a table.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, registry_key);
    if (lua_getglobal(L, "qv") == LUA_TTABLE) {
        lua_pushvalue(L, -2);
        lua_setfield(L, -2, "store");
    }
    // Returning 0 lets lua_pcall drop whatever this left on the stack.
    return 0;
}

}  // namespace

bool install_store(lua_State* L, const store_value& table) {
    // Slots for the function, the pointer, and the error object lua_pcall may leave.
    if (!lua_checkstack(L, 3))
        return false;
    lua_pushcfunction(L, install_tree);
    // The cast only fits the lightuserdata signature; install_tree reads through a const pointer.
    lua_pushlightuserdata(L, const_cast<store_value*>(&table));
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        // The error object is popped, so a failure leaves the stack unchanged.
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool read_installed_store(lua_State* L, store_value* out, std::string* why) {
    if (!lua_checkstack(L, 2))
        return false;
    // Reads the registry copy rather than the global; a state where install_store never ran gives
    // nil here and fails as not a table.
    lua_getfield(L, LUA_REGISTRYINDEX, registry_key);
    const bool read = store_from_lua(L, -1, out, why);
    lua_pop(L, 1);
    return read;
}

bool store_from_lua(lua_State* L, int index, store_value* out, std::string* why) {
    if (lua_type(L, index) != LUA_TTABLE) {
        if (why != nullptr)
            *why = "qv.store is not a table";
        return false;
    }
    lua_store_reader reader(L);
    // The root's path is "store", giving texts such as "store.ship.on_dock is a function".
    if (!reader.read_table(index, "store", out, 0)) {
        if (why != nullptr)
            *why = reader.why();
        return false;
    }
    return true;
}

bool push_store(lua_State* L, const store_value& table) {
    if (!lua_checkstack(L, 3))
        return false;
    lua_pushcfunction(L, push_tree);
    lua_pushlightuserdata(L, const_cast<store_value*>(&table));
    // On success the new table is left on top as the single result.
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}
