// The exit countdown on the window timer: the last network writes and the configuration save happen
// before the process ends. 20 ticks after a request the window is asked to close in order; if it still
// exists one tick later the process is ended.
#pragma once

class shutdown_countdown {
  public:
    static constexpr int START = 20;

    enum class step { none, counting, orderly_exit, forced_exit };

    // A second request restarts the countdown.
    void request();
    // One window tick; says what the window has to do now.
    step tick();
    int count() const { return count_; }
    bool pending() const { return count_ > 0; }
    // While the count is 1 a close request is not vetoed.
    bool closing() const { return count_ == 1; }

  private:
    int count_ = 0;
};
