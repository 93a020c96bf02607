// The commands of qvkey, one function each; they return a process exit status.
#pragma once

int qvkey_generate(const char* name, const char* id, int bits, const char* out_prefix);
int qvkey_certify(const char* subject_key_file, const char* certifier_key_file);
int qvkey_scramble(const char* key_text_file, const char* pass_phrase, const char* blob_file);
int qvkey_emit_cpp(const char* symbol, const char* blob_file);
int qvkey_show(const char* key_text_file, const char* certifier_public_file);
