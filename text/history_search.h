// Ctrl+R in the input line: searching the command history backwards as the player types, without the
// toolkit. The line shows the newest command that holds what was typed (ignoring the case of A to Z);
// Ctrl+R again goes to an older one, Enter takes the command into the line, Escape gives back what the
// line held before the search.
#pragma once

#include <string>
#include <string_view>

class velk_history_list;

class history_search {
  public:
    // Begins over `list` (its commands must outlive the search), remembering the line's text.
    void start(const velk_history_list& list, std::string typed);
    bool active() const { return list_ != nullptr; }

    // The query grows by `more` (UTF-8); the match is kept while it still holds the query, else the
    // next older one that does is found.
    void add_text(std::string_view more);
    // Backspace: the query loses its last character and the search starts again from the newest.
    void remove_last_character();
    // Ctrl+R again: the next older command holding the query.
    void older();

    // Ends the search: the matched command (the typed text when nothing matched yet).
    std::string take();
    // Ends the search: the text the line held before it.
    std::string cancel();

    const std::string& query() const { return query_; }
    // The command matched, or empty when none holds the query.
    const std::string& match() const;
    bool failed() const { return slot_ < 0; }
    // What the line shows during the search: the match, or the last match or typed text when the
    // query found none.
    const std::string& shown() const { return shown_; }
    // One line for the status bar and the ear: "History search 'ki': kill bob", "... no match".
    std::string status() const;

  private:
    // The first slot from `from` on, older and older, whose command holds the query; -1 for none.
    int find_from(int from) const;
    void settle(int found);

    const velk_history_list* list_ = nullptr;
    std::string typed_;
    std::string query_;
    std::string shown_;
    int slot_ = -1;
};
