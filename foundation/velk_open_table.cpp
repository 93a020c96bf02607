#include "foundation/velk_open_table.h"

#include "foundation/log.h"
#include "foundation/string_buffer.h"

void velk_table_report(const char* class_name, const char* method, const char* what, int flags) {
    string_buffer text("Error in ");
    text.append(class_name);
    if (method) {
        text.append("::");
        text.append(method);
    }
    text.append("(), ");
    text.append(what);
    library_code_notify(text.c_str(), flags, MODULE_CORE);
}
