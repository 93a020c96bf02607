// The divider between the game area and the text: where a drag leaves it, kept as the game area's
// share of the room above the input line so that it holds at every window size. An older
// configuration kept pixels instead; they become a share at the first layout that knows the window's
// height.
#pragma once

class client_settings;
struct main_layout_input;

class game_area_share {
  public:
    // Reads the kept share (or the old pixels) from the settings.
    explicit game_area_share(client_settings& settings);

    // Thousandths of the room above the input line; 0: the standard 480.
    int permille() const { return permille_; }
    // Converts old pixels once the window's height is known, and keeps the share.
    void adopt_old_pixels(int client_height, int input_height);
    // A drag wants the game area this high: clamped as the layout will clamp it (`in` is the layout's
    // input), so that a drag past the end does not store nonsense.
    void drag_to(int game_height, const main_layout_input& in);
    // The keys' step from the game area's height now: a twentieth of the room above the input line,
    // up (direction < 0) or down.
    void step(int direction, int game_height, const main_layout_input& in);
    // The drag ended: the share is kept in the settings.
    void keep();

  private:
    client_settings& settings_;
    int permille_ = 0;
    int old_pixels_ = 0;  // until the first layout converts them
};
