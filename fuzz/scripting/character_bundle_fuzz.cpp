// The export file reader (//import) over arbitrary bytes: what it accepts has only names that stay in
// the script folder, and is written back and read again to the same parts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scripting/character_bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    character_bundle bundle;
    std::string error;
    if (!read_character_bundle(text, &bundle, &error)) {
        if (error.empty() || !bundle.automation.empty() || !bundle.scripts.empty())
            abort();  // a refusal says why and keeps nothing
        return 0;
    }
    for (const bundled_script& script : bundle.scripts) {
        // No part of an accepted name climbs out of the script folder, whatever the checks say.
        const std::string& name = script.name;
        if (!valid_bundled_script_name(name, nullptr) || name[0] == '/' || name.find('\\') != std::string::npos ||
            name == ".." || name.rfind("../", 0) == 0 || name.find("/../") != std::string::npos)
            abort();
    }
    const std::string written = write_character_bundle(bundle);
    character_bundle again;
    if (!read_character_bundle(written, &again, &error) || again.automation != bundle.automation ||
        again.scripts.size() != bundle.scripts.size())
        abort();
    for (size_t i = 0; i < again.scripts.size(); ++i)
        if (again.scripts[i].name != bundle.scripts[i].name || again.scripts[i].text != bundle.scripts[i].text)
            abort();
    return 0;
}
