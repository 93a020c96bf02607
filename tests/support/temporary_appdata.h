// A private configuration folder for a test: a fresh temporary folder as "APPDATA" for as long as
// this lives, and the quorvane.cfg the client reads from it.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class temporary_appdata {
  public:
    // Creates the folder and points "APPDATA" at it; root() is empty when the folder could not be made.
    temporary_appdata();
    // Gives "APPDATA" its earlier value (or none) back and removes the folder.
    ~temporary_appdata();
    temporary_appdata(const temporary_appdata&) = delete;
    temporary_appdata& operator=(const temporary_appdata&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // Where the client keeps its files: "<root>/Quorvane".
    std::filesystem::path config_directory() const { return root_ / "Quorvane"; }

  private:
    std::filesystem::path root_;
    std::string saved_appdata_;
    bool had_appdata_ = false;
};

// Writes `directory`/quorvane.cfg (creating the folder) with the given settings, in order.
void write_system_config(const std::filesystem::path& directory,
                         const std::vector<std::pair<std::string, std::string>>& settings);
