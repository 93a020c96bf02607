#pragma once
// One Lua 5.4 state with the safe subset of the standard library: base (without dofile, loadfile, and
// with load limited to text chunks), string (without dump), table, math, utf8, coroutine, os.clock,
// os.date and os.time, and a require that loads text modules from the character's script folder only.
// Memory is capped by our own allocator and every call gets an instruction budget; an error, a runaway
// loop or a memory bomb ends that call with one line naming the script and the line, and the state
// carries on.

#include <cstddef>
#include <functional>
#include <string>

struct lua_State;

class lua_sandbox {
  public:
    static constexpr size_t default_memory_limit = 64u << 20;
    static constexpr long default_instruction_budget = 20'000'000;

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
    void set_instruction_budget(long instructions) { instruction_budget_ = instructions; }
    size_t memory_used() const { return memory_used_; }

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
    void note_memory_error() { memory_exhausted_ = true; }
    void count_instructions(lua_State* L, struct lua_Debug* ar);
    // For work done in C on the script's behalf (pattern matching): what is left of the running
    // call's budget, and charging to it (false once it is spent).
    long budget_left() const { return budget_exceeded_ ? 0 : instruction_budget_ - instructions_used_; }
    bool charge(long instructions) {
        instructions_used_ += instructions;
        return instructions_used_ <= instruction_budget_;
    }
    void mark_budget_exceeded() { budget_exceeded_ = true; }
    long instruction_budget() const { return instruction_budget_; }

  private:
    bool protected_call(int nargs, int nresults);
    void install_library();

    std::function<void(const std::string&)> report_;
    lua_State* state_ = nullptr;
    std::string folder_;
    size_t memory_limit_ = default_memory_limit;
    size_t memory_used_ = 0;
    long instruction_budget_ = default_instruction_budget;
    long instructions_used_ = 0;
    int call_depth_ = 0;
    bool budget_exceeded_ = false;
    bool memory_exhausted_ = false;
};
