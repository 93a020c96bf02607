// Linked into the test programs that open the sound system. ALSA loads plugin modules (PulseAudio,
// JACK, sample-rate converters) while PortAudio scans the devices and unloads them when it ends;
// what those modules leak is then reported with a stack whose frames lie in a module no longer
// mapped, which no suppression can name. Loading the modules first, never to be unloaded, keeps
// them mapped to the end, so the leak report names them and scripts/lsan.supp can suppress them.
// (The slow unwinder would follow such stacks too, but it deadlocks in the C++ unwinder's lock when
// an allocation comes while another thread unwinds.)
#include <dirent.h>
#include <dlfcn.h>

#include <string>

namespace {

bool is_alsa_module(const std::string& name) {
    const std::string prefix = "libasound_module_";
    return name.compare(0, prefix.size(), prefix) == 0 && name.size() > 3 &&
           name.compare(name.size() - 3, 3, ".so") == 0;
}

struct sound_modules_kept_mapped {
    sound_modules_kept_mapped() {
        for (const char* folder : {"/usr/lib/x86_64-linux-gnu/alsa-lib", "/usr/lib/alsa-lib"}) {
            DIR* dir = opendir(folder);
            if (!dir)
                continue;
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (is_alsa_module(name))
                    dlopen((std::string(folder) + "/" + name).c_str(), RTLD_LAZY | RTLD_NODELETE);
            }
            closedir(dir);
        }
    }
} const keep_sound_modules;

}  // namespace
