// The soundpack updater runs in the background for minutes at a time; the player sees only that it
// started, how it ended, or why it failed, never its progress steps, so the game text is not buried.
#pragma once

#include <string>

#include "app/shell_output.h"
#include "foundation/soundpack_update_status.h"

class soundpack_status_line {
  public:
    explicit soundpack_status_line(shell_output& output) : output_(output) {}

    // One short line in the main display for a run that fetches files, its outcome, or a failure (the
    // same failure again stays quiet); nothing for an up-to-date run.
    void show(const soundpack_update_status& status);

  private:
    shell_output& output_;
    std::string failure_shown_;
    bool failure_known_ = false;
};
