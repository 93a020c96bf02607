/*
 * Owns at most one velk_soundpack_updater: start creates and configures it, and the destructor
 * either asks a running one to end or deletes one that is not running.
 */
#include "updater/soundpack_updates.h"

#include "foundation/log.h"
#include "updater/velk_soundpack_updater.h"

soundpack_updates::~soundpack_updates() {
    if (updater_ == nullptr) {
        return;
    }
    // Whether the object is freed here depends only on running(), checked at destruction time.
    if (updater_->running()) {
        updater_->request_destruct();
    } else {
        delete updater_;
    }
}

bool soundpack_updates::start(bool verbose, const char* soundpack_folder, const char* host,
                              const char* remote_path, const char* manifest_name,
                              soundpack_update_listener listener) {
    if (updater_ != nullptr) {
        if (log_level > 0) {
            log_printf("Warning in soundpack_updates::start() - updater already running.\n");
        }
        return false;
    }
    if (soundpack_folder == nullptr) {
        if (log_level > 0) {
            log_printf("Error in soundpack_updates::start() - no soundpack path set yet.\n");
        }
        return false;
    }
    updater_ = new velk_soundpack_updater();
    updater_->set_verbose(verbose);
    updater_->set_listener(std::move(listener));
    // On a configuration failure updater_ stays set, so every later start on this object returns
    // false.
    if (!updater_->set_local_soundpack_path(soundpack_folder) ||
        !updater_->set_remote_host_parameters(host, remote_path, manifest_name)) {
        return false;
    }
    return updater_->start();
}
