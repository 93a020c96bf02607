// The built-in key blobs (made with tools/qvkey from the texts in keys/).
#pragma once

extern const unsigned char velk_builtin_root_blob[];
extern const int velk_builtin_root_blob_size;
extern const unsigned char velk_builtin_client_blob[];
extern const int velk_builtin_client_blob_size;
