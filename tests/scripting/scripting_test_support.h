/*
 * Gives every scripting test a shell double and a fixture: each request the core makes lands in a
 * vector of its kind on the port, in order, for the test to compare or search. The fixture fixes
 * the test clock before each test and makes a temporary folder holding an empty scripts folder,
 * and it releases the clock and removes the folder afterwards. Its core is built on its port, so
 * tests write their files first, then call start(), then read what the port recorded.
 */
#pragma once
// A port that records what the scripting core asks of the shell, and a fixture with the test clock,
// a captured log and a fresh temporary folder for script and automation files.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/log_capture.h"
#include "scripting/script_port.h"
#include "scripting/scripting_core.h"
#include "tests/support/temporary_folder.h"

class recording_script_port : public script_port {
  public:
    void send(const std::string& command) override { sent.push_back(command); }
    // Colours are kept in a parallel vector, so colours[i] belongs to echoed[i].
    void echo(const std::string& text, uint32_t rgb) override {
        echoed.push_back(text);
        colours.push_back(rgb);
    }
    void play_sound(const std::string& name) override { sounds.push_back(name); }
    void speak(const std::string& text) override { spoken.push_back(text); }
    // An echo to a tab is flattened to "tab: text", with " (spoken)" added when speak is set.
    void echo_to(const std::string& tab, const std::string& text, bool speak) override {
        tabbed.push_back(tab + ": " + text + (speak ? " (spoken)" : ""));
    }
    // Urgent speech shares the spoken list and is told apart by its "urgent: " prefix.
    void speak_urgent(const std::string& text) override { spoken.push_back("urgent: " + text); }
    void notify(const std::string& text) override { notices.push_back(text); }
    void status_lines_changed() override { status_changes++; }

    bool echoed_containing(const std::string& part) const {
        for (const auto& line : echoed)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    // Counts the lines rather than stopping at the first, so tests can check a message was shown
    // exactly once.
    int echoes_containing(const std::string& part) const {
        int n = 0;
        for (const auto& line : echoed) n += line.find(part) != std::string::npos;
        return n;
    }

    std::vector<std::string> sent, echoed, sounds, spoken, tabbed, notices;
    int status_changes = 0;
    std::vector<uint32_t> colours;
};

class scripting_fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fixed start value makes every clock reading in the test known.
        velk_test_clock_set_ms(1000000);
        dir = make_temporary_folder("qv_scripting");
        ASSERT_FALSE(dir.empty());
        std::filesystem::create_directories(dir + "/scripts");
    }
    void TearDown() override {
        velk_test_clock_release();
        std::filesystem::remove_all(dir);
    }
    void write_file(const std::string& relative, const std::string& text) {
        const std::filesystem::path path = dir + "/" + relative;
        std::filesystem::create_directories(path.parent_path());
        // Binary mode writes the bytes as given, zero bytes included.
        FILE* f = fopen(path.string().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }
    std::string read_file(const std::string& relative) {
        std::string text;
        FILE* f = fopen((dir + "/" + relative).c_str(), "rb");
        // A missing file reads as an empty string.
        if (!f)
            return text;
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
        fclose(f);
        return text;
    }
    // Starts the core on the fixture's folder (after the scripts were written).
    void start() { core.set_character(dir + "/automation.txt", dir + "/scripts"); }

    log_capture log;
    std::string dir;
    recording_script_port port;
    // Members are built in declaration order, so the port exists before the core built on it and
    // outlives it.
    scripting_core core{port, nullptr};
};
