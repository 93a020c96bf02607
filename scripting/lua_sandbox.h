#pragma once
// One Lua 5.4 state with the safe subset of the standard library: base (without dofile, loadfile, and
// with load limited to text chunks), string (without dump), table, math, utf8, coroutine, os.clock,
// os.date and os.time, and a require that loads text modules from the character's script folder only.
// Memory is capped by our own allocator and every call gets an instruction budget and a wall-time
// limit; an error, a runaway loop or a memory bomb ends that call with one line naming the script
// and the line, and the state carries on.
//
// The budget is shared by everything one call does: every coroutine it makes is charged what a fresh
// thread can run before its first count (the count hook is per thread), bytes allocated are charged
// by size, and the library functions whose work is not one step (lua_bounded_library.h) charge what
// they do before they do it. Scripts cannot make finalisers (they would run with hooks off).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct lua_State;

class lua_sandbox {
  public:
    static constexpr size_t default_memory_limit = 64u << 20;
    static constexpr int64_t default_instruction_budget = 20'000'000;
    static constexpr int default_time_limit_ms = 1000;
    // Instructions between two runs of the count hook; also what a new coroutine may run unseen.
    static constexpr int count_interval = 1000;
    // Allocating (or, in a library function, walking) this many bytes costs one instruction of the
    // budget: about what copying them costs beside one instruction of the interpreter.
    static constexpr size_t bytes_per_instruction = 64;

    // `report` receives each error line.
    explicit lua_sandbox(std::function<void(const std::string&)> report);
    ~lua_sandbox();
    lua_sandbox(const lua_sandbox&) = delete;
    lua_sandbox& operator=(const lua_sandbox&) = delete;

    // A fresh state (the old one is closed); `folder` is where require looks. False when Lua could not
    // start (out of memory).
    bool open(const std::string& folder);
    void close();
    bool is_open() const { return state_ != nullptr; }
    lua_State* state() { return state_; }
    const std::string& folder() const { return folder_; }

    void set_memory_limit(size_t bytes) { memory_limit_ = bytes; }
    void set_instruction_budget(int64_t instructions) { instruction_budget_ = instructions; }
    // The wall time one call may take (measured with the system's tick counter, so it holds while the
    // test clock stands still).
    void set_time_limit_ms(int ms) { time_limit_ms_ = ms; }
    int time_limit_ms() const { return time_limit_ms_; }
    size_t memory_used() const { return memory_used_; }
    size_t memory_limit() const { return memory_limit_; }

    // Runs a text chunk; `chunk_name` names it in error lines ("triggers.lua").
    bool run_string(const std::string& code, const std::string& chunk_name);
    // Reads and runs a file of the folder (at most 4 MiB).
    bool run_file(const std::string& path, const std::string& chunk_name);
    // Calls the function held in the registry under `ref`; `push_args` pushes the arguments and
    // returns how many. With `result` the first result's text (when it is a string) goes there.
    bool call_ref(int ref, const std::function<int(lua_State*)>& push_args, std::string* result = nullptr);
    // Keeps the function at the top of the stack (popping it); its reference.
    int keep_function(lua_State* L);
    void release(int ref);

    // Internal, for the allocator, the hook and the pcall wrappers.
    static void* allocate(void* ud, void* ptr, size_t osize, size_t nsize);
    bool aborting() const { return budget_exceeded_ || memory_exhausted_; }
    bool in_call() const { return call_depth_ > 0; }
    void note_memory_error() { memory_exhausted_ = true; }
    void count_instructions(lua_State* L, struct lua_Debug* ar);
    // For work done in C on the script's behalf (pattern matching): what is left of the running
    // call's budget, and charging to it (false once it is spent).
    int64_t budget_left() const { return budget_exceeded_ ? 0 : instruction_budget_ - instructions_used_; }
    // False once the budget or the call's time is spent (and from then on).
    bool charge(int64_t instructions);
    void mark_budget_exceeded() { budget_exceeded_ = true; }
    int64_t instruction_budget() const { return instruction_budget_; }
    // Why the running call was stopped, as the end of the player's line ("stopped after 20 million
    // instructions (an endless loop?)"); empty while it may go on. A fixed buffer: the caller raises a
    // Lua error next, which unwinds with longjmp past any C++ object.
    void stop_reason(char* out, size_t size) const;

  private:
    bool protected_call(int nargs, int nresults);
    void install_library();
    bool out_of_time();

    std::function<void(const std::string&)> report_;
    lua_State* state_ = nullptr;
    std::string folder_;
    size_t memory_limit_ = default_memory_limit;
    size_t memory_used_ = 0;
    int64_t instruction_budget_ = default_instruction_budget;
    int64_t instructions_used_ = 0;
    int time_limit_ms_ = default_time_limit_ms;
    uint32_t call_started_ms_ = 0;
    size_t allocated_since_clock_ = 0;
    bool time_exceeded_ = false;
    int call_depth_ = 0;
    bool budget_exceeded_ = false;
    bool memory_exhausted_ = false;
};
