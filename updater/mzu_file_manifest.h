#pragma once
// The list of files the updater manages: name, size and an opaque hash per file, in list order, with
// a name index. The same line syntax serves the server's list and the local manifest file.

#include <cstdint>
#include <list>
#include <map>
#include <string>

struct mzu_manifest_entry {
    std::string name;
    std::string hash;
    int64_t size = 0;
};

class mzu_file_manifest {
  public:
    enum parse_result : int { LINE_ENTRY = 1, LINE_COMMENT = 0, LINE_ERROR = -1 };
    static constexpr int max_file_line = 1024;

    // One line without its line end: "<hash> <size> <name>", or a comment/blank line. Reports a syntax
    // error (two notifies: the message with the label, then the line) and returns LINE_ERROR. A name
    // that is no plain relative path is refused the same way.
    static int parse_line(const char* line, size_t length, const char* label, mzu_manifest_entry* out);

    // Entries read, or -1 when the file cannot be opened or has a syntax error.
    int load_file(const char* path);
    // Drops entries whose file is missing under directory or has another size; the count left.
    int verify_files(const char* directory);
    // Replaces hash and size of an entry, or adds one at the head of the list.
    void update_entry(const std::string& name, const std::string& hash, int64_t size);
    // Adds an entry read from a list (at the tail, keeping the list's order); a repeated name
    // replaces the earlier entry.
    void append_entry(const mzu_manifest_entry& entry);
    // Writes the file through a temporary file and a rename; false (old file kept) on any failure.
    bool save_file(const char* path) const;

    const mzu_manifest_entry* find(const std::string& name) const;
    const std::list<mzu_manifest_entry>& entries() const { return entries_; }
    int count() const { return static_cast<int>(entries_.size()); }
    void clear();
    const std::string& loaded_path() const { return loaded_path_; }

  private:
    std::list<mzu_manifest_entry> entries_;  // list order
    std::map<std::string, std::list<mzu_manifest_entry>::iterator> index_;
    std::string loaded_path_;
};
