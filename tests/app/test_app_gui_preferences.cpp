// The app GUI end to end: preferences, bad input, and closing last.
#include "tests/app/app_gui_fixture.h"

#include <wx/listbox.h>

#include "app/automation_dialog.h"
#include "app/scripting_wiring.h"
#include "scripting/scripting_core.h"

// Each Preferences menu is checked for a repeated mnemonic: the letter after '&' in a label,
// upper-cased so that "&a" and "&A" clash, and on a clash the message names both labels, the
// earlier one taken from seen.
TEST(client_gui, the_preferences_menu_has_one_item_per_mnemonic) {
    wxMenuBar* bar = mw()->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
        if (bar->GetMenuLabelText(m) != "Preferences")
            continue;
        std::map<wxChar, wxString> seen;
        for (wxMenuItem* item : bar->GetMenu(m)->GetMenuItems()) {
            // The accelerator text after a tab is cut off so that an '&' there is not counted.
            const wxString label = item->GetItemLabel().BeforeFirst('\t');
            const int at = label.Find('&');
            // A label with no '&', or with '&' as its last character, has no mnemonic letter and
            // is skipped.
            if (at == wxNOT_FOUND || size_t(at) + 1 >= label.size())
                continue;
            const wxChar letter = wxToupper(label[size_t(at) + 1]);
            EXPECT_EQ(seen.count(letter), 0u)
                << bar->GetMenuLabelText(m) << ": '" << label << "' and '" << seen[letter] << "'";
            seen[letter] = label;
        }
    }
}

TEST(client_gui, default_preferences_asks_first_and_says_what_changed) {
    ZConfig::instance().set_channel_window_enable(1);
    std::vector<std::string> asked;
    bool answer = false;
    // The handler stands in for the question dialog: it records each question and returns answer,
    // so the first run (answer false) must leave channel_window_enable at 1, and the second run
    // resets it to 0 and reports the change.
    velk_mw::set_confirm_handler([&](const std::string& question) {
        asked.push_back(question);
        return answer;
    });
    size_t mark = display().size();
    mw()->run_menu_command(MENU_DEFAULT_PREFERENCES);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(ZConfig::instance().current().channel_window_enable, 1) << "changed without a yes";
    answer = true;
    mw()->run_menu_command(MENU_DEFAULT_PREFERENCES);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(ZConfig::instance().current().channel_window_enable, 0);
    EXPECT_NE(display_since(mark).find("Tabbed Channel Window: on -> off"), std::string::npos)
        << display_since(mark);
    mark = display().size();
    // A third run finds the defaults already in place and reports that nothing changed.
    mw()->run_menu_command(MENU_DEFAULT_PREFERENCES);
    EXPECT_NE(display_since(mark).find("nothing changed"), std::string::npos) << display_since(mark);
    // The handler captures this test's locals by reference, so it is removed before they go out of
    // scope.
    velk_mw::set_confirm_handler(nullptr);
}

TEST(client_gui, bad_input_leaves_the_window_working) {
    // A fixed seed gives the same bytes on every run. Each round sends 1 to 3000 random bytes
    // (random() % 3000 is 0..2999, plus 1) as text, as a pair with a random 8-byte key, and as
    // "config" and "event" values.
    std::mt19937 random(12345);
    velk_mw_core& core = mw()->core();
    for (int round = 0; round < 200; ++round) {
        std::string bytes(1 + random() % 3000, '\0');
        for (char& c : bytes) c = static_cast<char>(random() & 0xff);
        core.router().text_block(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        core.router().process_rx_kv_pair(bytes.substr(0, 8).c_str(), bytes.c_str());
        core.router().process_rx_kv_pair("config", bytes.c_str());
        core.router().process_rx_kv_pair("event", bytes.c_str());
        // The event loop runs every 20th round, ten times over 200 rounds, so queued work also
        // meets the garbage.
        if (round % 20 == 0)
            pump_once();
    }
    core.router().text_block(reinterpret_cast<const unsigned char*>("\xff\xfd\x01"), 3);  // echo back on
    core.router().process_rx_kv_pair("event", "");
    // A 10000-character login must come out in the title as the prefix plus 5999 characters.
    core.router().process_rx_kv_pair("login", std::string(10000, 'L').c_str());
    EXPECT_EQ(mw()->GetTitle().size(), std::string("Quorvane - Company ").size() + 5999);
    std::string burst;
    // About 100 MiB (100 << 20 bytes) of lines, each in a foreground colour from 30 to 37 chosen
    // by i % 8.
    burst.reserve(100u << 20);
    for (int i = 0; burst.size() < (100u << 20); ++i) {
        burst +=
            "\x1b[1;3" + std::to_string(i % 8) + "mline " + std::to_string(i) + " of a long burst\x1b[0m\n";
    }
    // The burst goes in 1 MiB blocks with a pump after each; the last block holds whatever
    // remains.
    for (size_t at = 0; at < burst.size(); at += 1u << 20) {
        size_t length = std::min<size_t>(1u << 20, burst.size() - at);
        core.router().text_block(reinterpret_cast<const unsigned char*>(burst.data() + at), length);
        pump_once();
    }
    size_t mark = display().size();
    type("//echo still alive");
    // The search starts up to 200 characters before the mark, clamped at zero so that the unsigned
    // subtraction cannot wrap.
    EXPECT_TRUE(wait_for("still alive", mark > 200 ? mark - 200 : 0));
    type("//clear");
    pump(3);
}

TEST(client_gui, the_automation_dialog_lists_the_characters_items_with_named_labelled_controls) {
    type("//trigger {^Pirates ahead} {flee} gag highlight=red");
    type("//alias hop undock;;dock");
    // The dialog opens on the aliases; show_kind(1) switches it to the triggers, each listed as
    // "pattern  ->  action" with its options in parentheses.
    auto* dialog = new automation_dialog(mw(), mw()->core().scripting().core());
    dialog->Show();
    pump(2);
    EXPECT_EQ(dialog->list()->GetStrings(), wxArrayString(1, "hop  ->  undock;;dock"));
    dialog->show_kind(1);
    EXPECT_EQ(dialog->list()->GetStrings(), wxArrayString(1, "^Pirates ahead  ->  flee  (gag highlight=red)"));
    for (const char* name : {"kind", "items", "time_limit", "add", "edit", "switch", "delete", "close"}) {
        wxWindow* control = wxWindow::FindWindowByName(name, dialog);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(control->IsFocusable()) << name;
    }
    EXPECT_NE(wxWindow::FindWindowByName("kind_label", dialog), nullptr);
    EXPECT_NE(wxWindow::FindWindowByName("items_label", dialog), nullptr);
    EXPECT_EQ(dialog->GetEscapeId(), wxID_CLOSE);
    // The tab order follows the layout: the kind, the list, then the buttons.
    wxWindow* order[] = {wxWindow::FindWindowByName("kind", dialog), wxWindow::FindWindowByName("items", dialog),
                         wxWindow::FindWindowByName("add", dialog), wxWindow::FindWindowByName("edit", dialog)};
    // Tab order is checked by each control's index among the dialog's children, where each index
    // must be greater than the one before.
    const wxWindowList& children = dialog->GetChildren();
    int last = -1;
    for (wxWindow* control : order) {
        const int at = children.IndexOf(control);
        EXPECT_GT(at, last) << control->GetName();
        last = at;
    }
    // The character's time limit reaches the script sandbox at once; out of range is refused.
    lua_sandbox& sandbox = mw()->core().scripting().core().lua();
    ZConfig::instance().set_script_time_limit_ms(250);
    EXPECT_EQ(sandbox.time_limit_ms(), 250);
    // 5 ms is out of range, so the stored limit stays at 250; 1000 is then accepted and reaches
    // the sandbox.
    ZConfig::instance().set_script_time_limit_ms(5);
    EXPECT_EQ(ZConfig::instance().current().script_time_limit_ms, 250);
    ZConfig::instance().set_script_time_limit_ms(1000);
    EXPECT_EQ(sandbox.time_limit_ms(), 1000);
    // Destroy hands the window to the toolkit to free on a later pump; the trigger and alias are
    // removed afterwards with -d.
    dialog->Destroy();
    pump(2);
    type("//trigger -d {^Pirates ahead}");
    type("//alias -d hop");
}

TEST(client_gui, closing_while_disconnected_exits_without_asking) {
    type("//disconnect");
    pump(5);
    // forced_exit is cleared first, so the final check shows that the disconnected close exited
    // without forcing.
    state().forced_exit = false;
    mw()->Close();
    EXPECT_TRUE(mw()->core().exits().shutdown().pending());
    for (exit_dialog_kind kind : {exit_dialog_kind::pgm_exit, exit_dialog_kind::newbie_quit}) {
        EXPECT_FALSE(mw()->exit_dialogs().is_shown(kind));
    }
    pump_until([] { return mw() == nullptr; });
    EXPECT_EQ(mw(), nullptr);
    EXPECT_FALSE(state().forced_exit);
}
