#pragma once
// Word-oriented text matching for commands, bounded copying and line reading. Case is ignored for
// the ASCII letters only; words end at a blank, tab, newline or the terminator.

#include <cstdio>

// Length of the line's first word when it is a prefix of `keyword` at least `minimum` long (or the
// whole keyword); else 0.
int abbrev_match(const char* line, const char* keyword, int minimum);

// True when the line's first word abbreviates any blank-separated keyword of `list`.
bool word_list_match(const char* line, const char* list, int minimum);

// True when the first words of both texts are equal ignoring case.
bool word_equal(const char* text, const char* keyword);
bool word_equal_list(const char* text, const char* list);

// Length of the line's first word when it is a prefix of `keyword`, else 0.
int prefix_match(const char* line, const char* keyword);

// True when the text starts with a digit, or a sign and a digit; the decimal value goes to `result`.
bool is_number(const char* text, int* result = nullptr);

// The start of the second word, or null when there is none.
const char* next_arg(const char* text);
// The start of the last word (the text itself when it has one word).
const char* last_arg(const char* text);

// Copies with a bound of `size` bytes including the terminator; false (with a report) when the
// source did not fit or an argument is bad.
bool safe_strcpy(char* dest, const char* src, int size);

// Reads one line (ended by "\n", "\r" or a zero byte); 0 at the end of the file, else the number of
// characters stored plus 1.
int fget_line(FILE* file, char* buffer, int size);
