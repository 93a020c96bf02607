#include "scripting/lua_sandbox.h"

#include <cstdint>

#include <lua.hpp>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/fs.h"
#include "platform/time.h"
#include "scripting/lua_bounded_library.h"
#include "scripting/lua_string_patterns.h"

namespace {

constexpr int hook_interval = lua_sandbox::count_interval;
constexpr size_t max_script_file = 4u << 20;
// Allocations between two looks at the clock.
constexpr size_t bytes_between_clock_reads = 1u << 20;
const char* const loaded_modules_key = "qv.loaded_modules";

lua_sandbox* sandbox_of(lua_State* L) {
    return *static_cast<lua_sandbox**>(lua_getextraspace(L));
}

void instruction_hook(lua_State* L, lua_Debug* ar) {
    sandbox_of(L)->count_instructions(L, ar);
}

bool read_text_file(const std::string& path, std::string* out, std::string* error,
                    const std::string& inside = std::string()) {
    std::string why;
    if (platform_read_regular_file(path, max_script_file, out, &why, inside))
        return true;
    *error = path + " was not run: it " + why;
    return false;
}

// pcall and xpcall that do not swallow the end of a call that ran out of budget or memory: otherwise
// `while true do pcall(f) end` would run for ever.
int sandbox_pcall(lua_State* L) {
    luaL_checkany(L, 1);
    const int nargs = lua_gettop(L) - 1;
    const int status = lua_pcall(L, nargs, LUA_MULTRET, 0);
    if (status == LUA_ERRMEM)
        sandbox_of(L)->note_memory_error();
    if (status != LUA_OK && sandbox_of(L)->aborting())
        return lua_error(L);
    lua_pushboolean(L, status == LUA_OK);
    lua_insert(L, 1);
    return lua_gettop(L);
}

int sandbox_xpcall(lua_State* L) {
    const int n = lua_gettop(L);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);  // the handler, at n + 1
    lua_pushvalue(L, 1);
    for (int i = 3; i <= n; i++) lua_pushvalue(L, i);
    const int status = lua_pcall(L, n - 2, LUA_MULTRET, n + 1);
    if (status == LUA_ERRMEM)
        sandbox_of(L)->note_memory_error();
    if (status != LUA_OK && sandbox_of(L)->aborting())
        return lua_error(L);
    lua_pushboolean(L, status == LUA_OK);
    lua_replace(L, n + 1);
    return lua_gettop(L) - n;
}

int sandbox_load(lua_State* L) {
    const int n = lua_gettop(L);
    // Compiling costs about an instruction per byte of text; a reader function pays for its own pieces.
    if (lua_type(L, 1) == LUA_TSTRING)
        charge_or_stop(L, static_cast<int64_t>(lua_rawlen(L, 1)), "load");
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    if (n >= 2)
        lua_pushvalue(L, 2);
    else
        lua_pushnil(L);
    lua_pushliteral(L, "t");  // text only: bytecode can break out of any sandbox
    int args = 3;
    if (n >= 4) {
        lua_pushvalue(L, 4);
        args = 4;
    }
    lua_call(L, args, LUA_MULTRET);
    return lua_gettop(L) - n;
}

bool valid_module_name(const char* name) {
    if (!*name || *name == '.')
        return false;
    for (const char* p = name; *p; p++) {
        const bool ok =
            isalnum(static_cast<unsigned char>(*p)) || *p == '_' || (*p == '.' && p[1] && p[1] != '.');
        if (!ok)
            return false;
    }
    return true;
}

// Reads the module's file and leaves its loaded chunk on the stack; the reason otherwise. Kept apart
// from sandbox_require so that no C++ object is alive when Lua raises an error (Lua unwinds with
// longjmp, which skips destructors).
bool load_module_chunk(lua_State* L, const char* name, char* reason, size_t reason_size) {
    std::string relative = name;
    for (char& c : relative)
        if (c == '.')
            c = '/';
    relative += ".lua";
    std::string code;
    const std::string& folder = sandbox_of(L)->folder();
    if (folder.empty()) {
        snprintf(reason, reason_size, "require: no module '%s' in the script folder", name);
        return false;
    }
    std::string why;
    if (!platform_read_regular_file(folder + "/" + relative, max_script_file, &code, &why, folder)) {
        snprintf(reason, reason_size, "require: module '%s' was not loaded: %s %s", name, relative.c_str(),
                 why.c_str());
        return false;
    }
    if (luaL_loadbufferx(L, code.data(), code.size(), ("@" + relative).c_str(), "t") != LUA_OK) {
        snprintf(reason, reason_size, "%s", lua_tostring(L, -1));
        lua_pop(L, 1);
        return false;
    }
    return true;
}

int sandbox_require(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    if (!valid_module_name(name))
        return luaL_error(L, "require: '%s' is not a module name of the script folder", name);
    lua_getfield(L, LUA_REGISTRYINDEX, loaded_modules_key);
    lua_getfield(L, -1, name);
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    char reason[512];
    if (!load_module_chunk(L, name, reason, sizeof reason))
        return luaL_error(L, "%s", reason);
    lua_pushstring(L, name);
    lua_call(L, 1, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, name);
    return 1;
}

// Pushes the function and the arguments inside the protected call, so that running out of memory
// while pushing is an error of that call rather than a Lua panic.
struct call_arguments {
    int ref;
    const std::function<int(lua_State*)>* push_args;
};

int call_trampoline(lua_State* L) {
    auto* args = static_cast<call_arguments*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, args->ref);
    const int nargs = *args->push_args ? (*args->push_args)(L) : 0;
    lua_call(L, nargs, 1);
    return 1;
}

}  // namespace

lua_sandbox::lua_sandbox(std::function<void(const std::string&)> report) : report_(std::move(report)) {}

lua_sandbox::~lua_sandbox() {
    close();
}

void* lua_sandbox::allocate(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* self = static_cast<lua_sandbox*>(ud);
    const size_t old_size = ptr ? osize : 0;
    if (nsize == 0) {
        free(ptr);
        self->memory_used_ -= old_size;
        return nullptr;
    }
    if (nsize > old_size && self->memory_used_ - old_size + nsize > self->memory_limit_)
        return nullptr;
    // Work in C that builds big strings or tables (string.rep, upper, concatenation) is charged by the
    // bytes it asks for; the first request past the budget or the time fails, which ends the call.
    if (nsize > old_size && self->call_depth_ > 0 && !self->aborting()) {
        const size_t grown = nsize - old_size;
        self->allocated_since_clock_ += grown;
        const bool look_at_clock = self->allocated_since_clock_ >= bytes_between_clock_reads;
        if (look_at_clock)
            self->allocated_since_clock_ = 0;
        if (!self->charge(static_cast<int64_t>(grown / bytes_per_instruction)) ||
            (look_at_clock && self->out_of_time())) {
            self->budget_exceeded_ = true;
            return nullptr;
        }
    }
    void* block = realloc(ptr, nsize);
    if (block)
        self->memory_used_ = self->memory_used_ - old_size + nsize;
    return block;
}

bool lua_sandbox::out_of_time() {
    if (!time_exceeded_ &&
        static_cast<uint32_t>(platform_tick_ms() - call_started_ms_) >= static_cast<uint32_t>(time_limit_ms_))
        time_exceeded_ = true;
    return time_exceeded_;
}

bool lua_sandbox::charge(int64_t instructions) {
    const int64_t before = instructions_used_;
    if (instructions > 0)
        instructions_used_ = instructions >= instruction_budget_ - instructions_used_
                                 ? instruction_budget_ + 1
                                 : instructions_used_ + instructions;
    // A look at the clock about every 131,072 instructions charged.
    if ((before ^ instructions_used_) >> 17)
        out_of_time();
    if (instructions_used_ > instruction_budget_ || time_exceeded_)
        budget_exceeded_ = true;
    return !budget_exceeded_;
}

void lua_sandbox::stop_reason(char* out, size_t size) const {
    if (time_exceeded_)
        snprintf(out, size, "stopped after %d ms (an endless loop?)", time_limit_ms_);
    else if (budget_exceeded_)
        snprintf(out, size, "stopped after %lld million instructions (an endless loop?)",
                 static_cast<long long>(instruction_budget_ / 1000000));
    else if (size)
        *out = '\0';
}

void lua_sandbox::count_instructions(lua_State* L, lua_Debug* ar) {
    // The clock is read here, every thousand instructions, rather than by a watchdog thread: a hook set
    // from another thread walks the running thread's call list while it changes, and a thread of our
    // own could not stop a C function either. Every coroutine inherits this hook, so whichever thread
    // runs sees the limit.
    if (charge(hook_interval) && !out_of_time())
        return;
    budget_exceeded_ = true;
    char reason[100];
    stop_reason(reason, sizeof reason);
    lua_getinfo(L, "Sl", ar);
    lua_pushfstring(L, "%s:%d: %s", ar->short_src, ar->currentline, reason);
    lua_error(L);
}

bool lua_sandbox::open(const std::string& folder) {
    close();
    folder_ = folder;
    memory_used_ = 0;
    memory_exhausted_ = false;
    state_ = lua_newstate(&lua_sandbox::allocate, this);
    if (!state_) {
        report_("Lua could not start (out of memory).");
        return false;
    }
    *static_cast<lua_sandbox**>(lua_getextraspace(state_)) = this;
    install_library();
    return true;
}

void lua_sandbox::close() {
    if (state_)
        lua_close(state_);
    state_ = nullptr;
}

void lua_sandbox::install_library() {
    lua_State* L = state_;
    static const luaL_Reg libraries[] = {{LUA_GNAME, luaopen_base},        {LUA_TABLIBNAME, luaopen_table},
                                         {LUA_STRLIBNAME, luaopen_string}, {LUA_MATHLIBNAME, luaopen_math},
                                         {LUA_UTF8LIBNAME, luaopen_utf8},  {LUA_COLIBNAME, luaopen_coroutine},
                                         {LUA_OSLIBNAME, luaopen_os}};
    for (const luaL_Reg& library : libraries) {
        luaL_requiref(L, library.name, library.func, 1);
        lua_pop(L, 1);
    }
    lua_pushglobaltable(L);
    for (const char* name : {"dofile", "loadfile", "require", "collectgarbage"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_getfield(L, -1, "load");
    lua_pushcclosure(L, sandbox_load, 1);
    lua_setfield(L, -2, "load");
    lua_pushcfunction(L, sandbox_pcall);
    lua_setfield(L, -2, "pcall");
    lua_pushcfunction(L, sandbox_xpcall);
    lua_setfield(L, -2, "xpcall");
    lua_pushcfunction(L, sandbox_require);
    lua_setfield(L, -2, "require");

    // os keeps the clock and the calendar only.
    lua_getfield(L, -1, "os");
    lua_newtable(L);
    for (const char* name : {"clock", "date", "time", "difftime"}) {
        lua_getfield(L, -2, name);
        lua_setfield(L, -2, name);
    }
    lua_setfield(L, -3, "os");
    lua_pop(L, 1);

    lua_getfield(L, -1, "string");
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);
    lua_pop(L, 1);  // the global table
    install_step_counted_patterns(L);
    install_bounded_library(L);

    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, loaded_modules_key);
    // Loaded with package.loaded as a side effect of luaL_requiref; drop it so no module table leaks out.
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
}

bool lua_sandbox::protected_call(int nargs, int nresults) {
    lua_State* L = state_;
    if (call_depth_ == 0) {
        instructions_used_ = 0;
        budget_exceeded_ = false;
        time_exceeded_ = false;
        memory_exhausted_ = false;
        allocated_since_clock_ = 0;
        call_started_ms_ = platform_tick_ms();
        lua_sethook(L, instruction_hook, LUA_MASKCOUNT, hook_interval);
    }
    call_depth_++;
    const int status = lua_pcall(L, nargs, nresults, 0);
    call_depth_--;
    if (status == LUA_OK)
        return true;
    std::string message;
    if ((status == LUA_ERRMEM || memory_exhausted_) && budget_exceeded_) {
        char reason[100];
        stop_reason(reason, sizeof reason);  // an allocation past the budget or the time
        message = reason;
    } else if (status == LUA_ERRMEM || memory_exhausted_)
        message = "ran out of its " + std::to_string(memory_limit_ >> 20) + " MiB of memory";
    else if (const char* text = lua_tostring(L, -1))
        message = text;
    else
        message = "an error without a message";
    lua_pop(L, 1);
    if (call_depth_ == 0)
        lua_gc(L, LUA_GCCOLLECT);
    report_("Script error: " + message);
    return false;
}

bool lua_sandbox::run_string(const std::string& code, const std::string& chunk_name) {
    if (!state_)
        return false;
    if (luaL_loadbufferx(state_, code.data(), code.size(), ("@" + chunk_name).c_str(), "t") != LUA_OK) {
        report_(std::string("Script error: ") + lua_tostring(state_, -1));
        lua_pop(state_, 1);
        return false;
    }
    return protected_call(0, 0);
}

bool lua_sandbox::run_file(const std::string& path, const std::string& chunk_name) {
    std::string code, error;
    if (!read_text_file(path, &code, &error, folder_)) {
        report_("Script error: " + error);
        return false;
    }
    return run_string(code, chunk_name);
}

bool lua_sandbox::call_ref(int ref, const std::function<int(lua_State*)>& push_args, std::string* result) {
    if (!state_ || ref <= 0)
        return false;
    lua_State* L = state_;
    if (!lua_checkstack(L, 32))
        return false;
    call_arguments args{ref, &push_args};
    lua_pushcfunction(L, call_trampoline);
    lua_pushlightuserdata(L, &args);
    if (!protected_call(1, 1))
        return false;
    if (result && lua_type(L, -1) == LUA_TSTRING)
        *result = lua_tostring(L, -1);
    lua_pop(L, 1);
    return true;
}

int lua_sandbox::keep_function(lua_State* L) {
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void lua_sandbox::release(int ref) {
    if (state_ && ref > 0)
        luaL_unref(state_, LUA_REGISTRYINDEX, ref);
}
