/*
 * Tests the process-wide system configuration: its defaults, loading and saving quorvane.cfg in
 * the test's configuration directory, and its handling of damaged input. system_config_test sets
 * up the directory before each test. load_bytes resets the shared instance, writes the given bytes
 * as the file and loads them, so each case starts from defaults. Setters save the whole file when
 * a value changes, so tests read the file back afterwards and compare its text exactly.
 * velk_test_clock_set_ms pins the clock wherever a creation time is written.
 */
#include "config/system_config.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "config/config_directory.h"
#include "config/xml_writer.h"
#include "foundation/clock.h"
#include "foundation/log_capture.h"
#include "tests/config/config_test_support.h"

namespace {

namespace fs = std::filesystem;

// The exact declaration that each save writes first.
const char* const header = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";

class system_config_test : public config_test {
  protected:
    void SetUp() override {
        config_test::SetUp();
        set_up_config_directory();
    }
    fs::path config_file() const { return fs::path(config_directory()) / "quorvane.cfg"; }
    // The configuration is one shared instance; only reset_for_tests, called in load_bytes, gives
    // a case a clean slate.
    velk_client_system_config& config() { return velk_client_system_config::instance(); }
    // Loads `bytes` as "quorvane.cfg" into a fresh configuration.
    bool load_bytes(const std::string& bytes) {
        velk_client_system_config::reset_for_tests();
        write_file(config_file(), bytes);
        // Loads by bare file name; the directory part comes from the configuration directory set
        // up in SetUp.
        return config().load_system_config_file("quorvane.cfg");
    }
};

TEST_F(system_config_test, defaults) {
    // Before any load, the text settings are empty or the built-in hosts, both switches are on,
    // and the port and key-size limit hold 4103 and 4096.
    EXPECT_STREQ(config().get_curr_config(), "");
    EXPECT_EQ(config().get_system_audio_enable(), 1);
    EXPECT_EQ(config().get_system_music_enable(), 1);
    EXPECT_EQ(config().get_uuid_create_time(), 0);
    EXPECT_STREQ(config().get_server_host(), default_server_host);
    EXPECT_EQ(config().get_server_port(), 4103);
    EXPECT_STREQ(config().get_web_host(), default_web_host);
    EXPECT_STREQ(config().get_website_host(), default_website_host);
    EXPECT_STREQ(config().get_root_key_file(), "");
    EXPECT_STREQ(config().get_client_key_file(), "");
    EXPECT_STREQ(config().get_server_key_id(), "");
    EXPECT_EQ(config().get_max_key_bits(), 4096);
}

TEST_F(system_config_test, loads_a_complete_file) {
    log_capture log;
    ASSERT_TRUE(load_bytes(std::string(header) + "<system_config_list>\n"
                                                 "  <uuid>abc123</uuid>\n"
                                                 "  <uuid_create_time>1700000000</uuid_create_time>\n"
                                                 "  <curr_config>Zed</curr_config>\n"
                                                 "  <system_audio_enable>0</system_audio_enable>\n"
                                                 "  <system_music_enable>7</system_music_enable>\n"
                                                 "</system_config_list>\n\n"));
    EXPECT_STREQ(config().get_uuid(), "abc123");
    EXPECT_EQ(config().get_uuid_create_time(), 1700000000);
    EXPECT_STREQ(config().get_curr_config(), "Zed");
    EXPECT_EQ(config().get_system_audio_enable(), 0);
    // A switch value other than 0 or 1 is kept as it was read, not normalised.
    EXPECT_EQ(config().get_system_music_enable(), 7);  // stored as read
    EXPECT_TRUE(
        log.contains("velk_client_configdir.info velk_client_system_config::load_system_config_file() - got "
                     "config file '" +
                     config_file().string() + "'"));
    EXPECT_TRUE(
        log.contains("velk_client_configdir.info velk_client_system_config::load_xml_system_config() - "
                     "loaded uuid 'abc123'"));
    // The loaded name is remembered for later saves.
    EXPECT_EQ(config().file_name(), "quorvane.cfg");
}

TEST_F(system_config_test, saves_exactly_the_file_format) {
    // Loading a missing file still records the file name, so the setters below have a target to
    // save to.
    config().load_system_config_file("quorvane.cfg");
    config().set_uuid("u1");
    // Pins the clock so that set_uuid records a known creation time: 1234567000 ms is written as
    // 1234567 seconds.
    velk_test_clock_set_ms(1234567000);
    config().set_uuid("u2");
    velk_test_clock_release();
    // The second set_uuid's save replaces the first. curr_config is absent from the file while the
    // session name is empty.
    EXPECT_EQ(read_file(config_file()), std::string(header) +
                                            "<system_config_list>\n"
                                            "  <uuid>u2</uuid>\n"
                                            "  <uuid_create_time>1234567</uuid_create_time>\n"
                                            "  <system_audio_enable>1</system_audio_enable>\n"
                                            "  <system_music_enable>1</system_music_enable>\n"
                                            "</system_config_list>\n"
                                            "\n");
    // Markup characters in the name are written as entities and turned back into characters on
    // load.
    config().set_session_name("A<b>&c");
    EXPECT_EQ(read_file(config_file()), std::string(header) +
                                            "<system_config_list>\n"
                                            "  <uuid>u2</uuid>\n"
                                            "  <uuid_create_time>1234567</uuid_create_time>\n"
                                            "  <curr_config>A&lt;b&gt;&amp;c</curr_config>\n"
                                            "  <system_audio_enable>1</system_audio_enable>\n"
                                            "  <system_music_enable>1</system_music_enable>\n"
                                            "</system_config_list>\n"
                                            "\n");
    expect_well_formed_xml(config_file());
    ASSERT_TRUE(load_bytes(read_file(config_file())));
    EXPECT_STREQ(config().get_curr_config(), "A<b>&c");
    // The saves leave no temporary file beside the settings file.
    EXPECT_TRUE(temporary_files_in(config_directory()).empty());
}

TEST_F(system_config_test, deployment_settings_are_written_after_the_others_only_when_set) {
    config().load_system_config_file("quorvane.cfg");
    // Each deployment setter gets a non-default value; the file read after set_uuid holds all of
    // them.
    config().set_server_host("play.example.org");
    config().set_server_port(4200);
    config().set_web_host("files.example.org:8081");
    config().set_website_host("www.example.org");
    config().set_root_key_file("keys/root.txt");
    config().set_client_key_file("keys/client & co.txt");
    config().set_server_key_id("qv-server-prod-1");
    config().set_max_key_bits(3072);
    config().set_uuid("u");
    std::string written = read_file(config_file());
    // The deployment settings follow system_music_enable in this fixed order, with & escaped in
    // the key file name.
    EXPECT_NE(written.find("  <system_music_enable>1</system_music_enable>\n"
                           "  <server_host>play.example.org</server_host>\n"
                           "  <server_port>4200</server_port>\n"
                           "  <web_host>files.example.org:8081</web_host>\n"
                           "  <website_host>www.example.org</website_host>\n"
                           "  <root_key_file>keys/root.txt</root_key_file>\n"
                           "  <client_key_file>keys/client &amp; co.txt</client_key_file>\n"
                           "  <server_key_id>qv-server-prod-1</server_key_id>\n"
                           "  <max_key_bits>3072</max_key_bits>\n"
                           "</system_config_list>\n\n"),
              std::string::npos)
        << written;
    expect_well_formed_xml(config_file());

    log_capture log;
    ASSERT_TRUE(load_bytes(written));
    // Every tag that is written is also known to the loader.
    EXPECT_EQ(log.count("unknown xml tag"), 0);
    EXPECT_STREQ(config().get_server_host(), "play.example.org");
    EXPECT_EQ(config().get_server_port(), 4200);
    EXPECT_STREQ(config().get_web_host(), "files.example.org:8081");
    EXPECT_STREQ(config().get_website_host(), "www.example.org");
    EXPECT_STREQ(config().get_root_key_file(), "keys/root.txt");
    EXPECT_STREQ(config().get_client_key_file(), "keys/client & co.txt");
    EXPECT_STREQ(config().get_server_key_id(), "qv-server-prod-1");
    EXPECT_EQ(config().get_max_key_bits(), 3072);

    // Unset again: the file is the plain format once more.
    using text_setter = void (velk_client_system_config::*)(const char*);
    for (text_setter set :
         {&velk_client_system_config::set_server_host, &velk_client_system_config::set_web_host,
          &velk_client_system_config::set_website_host, &velk_client_system_config::set_root_key_file,
          &velk_client_system_config::set_client_key_file, &velk_client_system_config::set_server_key_id}) {
        (config().*set)("");
    }
    // A port and key-size limit of 0 mean unset, like the empty texts, so none of the eight
    // deployment elements is written again.
    config().set_server_port(0);
    config().set_max_key_bits(0);
    config().set_uuid("u");
    EXPECT_EQ(read_file(config_file()).find("host"), std::string::npos);
    EXPECT_EQ(read_file(config_file()).find("key_file"), std::string::npos);
    EXPECT_EQ(read_file(config_file()).find("port"), std::string::npos);
    EXPECT_EQ(read_file(config_file()).find("key_"), std::string::npos);
}

TEST_F(system_config_test, a_key_size_limit_out_of_range_falls_back_to_4096) {
    // Zero, too small, too large, negative and non-numeric limits all give 4096, while 8192 is
    // accepted as written.
    for (const char* bits : {"0", "512", "65536", "-4096", "junk"}) {
        log_capture log;
        ASSERT_TRUE(load_bytes(std::string(header) + "<system_config_list><uuid>x</uuid><max_key_bits>" +
                               bits + "</max_key_bits></system_config_list>"));
        EXPECT_EQ(config().get_max_key_bits(), 4096) << bits;
    }
    ASSERT_TRUE(load_bytes(std::string(header) +
                           "<system_config_list><uuid>x</uuid><max_key_bits>8192</max_key_bits>"
                           "</system_config_list>"));
    EXPECT_EQ(config().get_max_key_bits(), 8192);
}

TEST_F(system_config_test, a_port_that_is_not_a_port_falls_back_to_4103) {
    // 0, 70000, a negative number and a non-number all fall back to 4103.
    for (const char* port : {"0", "70000", "-5", "junk"}) {
        ASSERT_TRUE(load_bytes(std::string(header) + "<system_config_list><uuid>x</uuid><server_port>" +
                               port + "</server_port></system_config_list>"));
        EXPECT_EQ(config().get_server_port(), 4103) << port;
    }
    ASSERT_TRUE(load_bytes(std::string(header) +
                           "<system_config_list><uuid>x</uuid><server_port>4104xyz</server_port>"
                           "<server_host>" +
                           std::string(300, 'h') + "</server_host></system_config_list>"));
    // A leading number followed by junk is read as that number, so 4104xyz gives 4104. A
    // 300-character host is cut to 255 characters.
    EXPECT_EQ(config().get_server_port(), 4104);
    EXPECT_EQ(std::string(config().get_server_host()), std::string(255, 'h'));
}

TEST_F(system_config_test, a_file_without_uuid_gets_a_default_uuid) {
    log_capture log;
    ASSERT_TRUE(load_bytes(std::string(header) + "<system_config_list>\n  <curr_config>Ann</curr_config>\n"
                                                 "</system_config_list>\n"));
    // A file without a uuid still loads, but it is reported and a default uuid is made in its
    // place.
    EXPECT_TRUE(log.contains(
        "velk_client_configdir.ferr Error in velk_client_system_config::load_system_config_file() "
        "- file '" +
        config_file().string() + "' had empty uuid?"));
    std::string uuid = config().get_uuid();
    // The made-up uuid has 24 characters, starts with DFLT, and uses only the listed letters and
    // digits. Its creation time stays 0.
    EXPECT_EQ(uuid.size(), 24u);
    EXPECT_EQ(uuid.substr(0, 4), "DFLT");
    EXPECT_EQ(uuid.find_first_not_of("DFLT0123456789abcdefgiklmnopqrtuvwxyz"), std::string::npos) << uuid;
    EXPECT_TRUE(log.contains("velk_client_system_config::create_default_uuid() - created default uuid '" +
                             uuid + "'"));
    EXPECT_EQ(config().get_uuid_create_time(), 0);
}

TEST_F(system_config_test, the_uuid_getter_creates_a_default_once) {
    // get_uuid makes the default on the first call and returns that same value afterwards.
    std::string first = config().get_uuid();
    EXPECT_EQ(first.substr(0, 4), "DFLT");
    EXPECT_EQ(config().get_uuid(), first);
}

TEST_F(system_config_test, set_uuid) {
    config().load_system_config_file("quorvane.cfg");
    log_capture log;
    // The creation time is stored in seconds, so 1700000123456 ms becomes 1700000123.
    velk_test_clock_set_ms(1700000123456ULL);
    config().set_uuid(std::string(40, 'u').c_str());
    velk_test_clock_release();
    // A 40-character uuid is cut to 33 characters with an overflow report, and it is still saved.
    EXPECT_EQ(std::string(config().get_uuid()), std::string(33, 'u'));
    EXPECT_EQ(config().get_uuid_create_time(), 1700000123);
    EXPECT_TRUE(log.contains("Error in safe_strcpy(), overflow of dest"));
    EXPECT_TRUE(fs::exists(config_file()));

    // Empty and null are each refused with a sanity error. After the empty one, the getter shows a
    // DFLT uuid.
    config().set_uuid("");
    EXPECT_TRUE(
        log.contains("velk_client_configdir.sanity Error in velk_client_system_config::set_uuid(), "
                     "null/empty string."));
    EXPECT_EQ(std::string(config().get_uuid()).substr(0, 4), "DFLT");
    config().set_uuid(nullptr);
    EXPECT_EQ(log.count("set_uuid(), null/empty string."), 2);
}

TEST_F(system_config_test, set_session_name) {
    config().load_system_config_file("quorvane.cfg");
    // Setting the same name again does not save, so the removed file stays gone.
    config().set_session_name("Ann");
    ASSERT_TRUE(fs::exists(config_file()));
    fs::remove(config_file());
    config().set_session_name("Ann");
    EXPECT_FALSE(fs::exists(config_file())) << "the same name must not rewrite the file";

    log_capture log;
    // 300 characters are cut to 255, filling a 256-byte buffer with its terminator.
    config().set_session_name(std::string(300, 'n').c_str());
    EXPECT_EQ(std::string(config().get_curr_config()), std::string(255, 'n'));
    EXPECT_TRUE(log.contains("Error in safe_strcpy(), overflow of dest, size 256."));
    EXPECT_TRUE(fs::exists(config_file()));

    // Null leaves the name unchanged but empty clears it. Both are reported, which makes the count
    // 2.
    config().set_session_name(nullptr);
    EXPECT_EQ(std::string(config().get_curr_config()), std::string(255, 'n'));
    config().set_session_name("");
    EXPECT_STREQ(config().get_curr_config(), "");
    EXPECT_EQ(log.count("Error in velk_client_system_config::set_session_name(), null/empty string."), 2);
}

TEST_F(system_config_test, system_audio_saves_only_on_change) {
    config().load_system_config_file("quorvane.cfg");
    // 1 is already the value after loading a missing file, so setting it is no change and writes
    // nothing. Setting 0 is a change and saves.
    config().set_system_audio_enable(1);
    EXPECT_FALSE(fs::exists(config_file()));
    config().set_system_audio_enable(0);
    EXPECT_NE(read_file(config_file()).find("<system_audio_enable>0</system_audio_enable>"),
              std::string::npos);
}

TEST_F(system_config_test, load_and_save_refuse_without_directory_or_name) {
    // With no directory recorded, both load and save refuse and say so.
    velk_client_config_directory_reset_for_tests();
    log_capture log;
    EXPECT_FALSE(config().load_system_config_file("quorvane.cfg"));
    EXPECT_FALSE(config().save_system_config_file());
    EXPECT_TRUE(log.contains(
        "Error in velk_client_system_config::load_system_config_file(), no config file directory "
        "set."));
    EXPECT_TRUE(log.contains(
        "Error in velk_client_system_config::save_system_config_file(), no config file directory "
        "set."));
    set_up_config_directory();
    // Empty and null names are both refused. Save refuses as well, because no name has been
    // recorded yet.
    EXPECT_FALSE(config().load_system_config_file(""));
    EXPECT_FALSE(config().load_system_config_file(nullptr));
    EXPECT_EQ(log.count("load_system_config_file(), no config filename specified."), 2);
    EXPECT_FALSE(config().save_system_config_file());
    EXPECT_TRUE(log.contains("save_system_config_file(), no config filename specified."));
    // A missing file fails to load with a warning that names its full path.
    EXPECT_FALSE(config().load_system_config_file("missing.cfg"));
    EXPECT_TRUE(log.contains(
        "velk_client_configdir.fwarn Warning in velk_client_system_config::load_system_config_file() "
        "- unable to open config file '" +
        config_directory() + "/missing.cfg'"));
    // The name is remembered even so, and the next save writes a complete file.
    EXPECT_TRUE(config().save_system_config_file());
    EXPECT_TRUE(fs::exists(fs::path(config_directory()) / "missing.cfg"));
}

// One damaged input: whether load reports success, a log text to look for, and the curr_config
// expected afterwards, where null skips that check.
struct bad_file_case {
    const char* what;
    std::string bytes;
    bool loads;
    const char* report;       // expected in the log; empty for none in particular
    const char* curr_config;  // expected afterwards
};

TEST_F(system_config_test, bad_files_give_reports_and_defaults) {
    const std::string list = std::string(header) + "<system_config_list>\n";
    // 4096 non-text bytes from a fixed arithmetic pattern, so the input is the same on every run.
    std::string binary(4096, '\0');
    for (size_t i = 0; i < binary.size(); i++) {
        binary[i] = static_cast<char>((i * 7919 + 13) & 0xff);
    }
    // 200000 nested opening tags, well past what the loader accepts.
    std::string deep = list;
    for (int i = 0; i < 200000; i++) {
        deep += "<a>";
    }
    // Damage before or within the declaration makes the load fail. Damage after it still loads
    // with a report and keeps what was read before the damage, e.g. curr_config Ann before a value
    // cut off at end of file.
    const bad_file_case cases[] = {
        {"empty", "", false, "bad XML header for config file", ""},
        {"header only", header, true, "had empty uuid?", ""},
        {"binary", binary, false, "bad XML header for config file", ""},
        {"binary after the header", std::string(header) + binary, true, "", ""},
        {"wrong header", "<?xml version=\"1.0\" standalone=\"yes\"?>\n<system_config_list/>", false,
         "unknown tag found.", ""},
        {"no header", "<system_config_list><uuid>x</uuid></system_config_list>", false,
         "missing opening '<?xml' tag.", ""},
        {"truncated in a value", list + "  <curr_config>Ann</curr_config>\n  <uuid>abc", true,
         "got EOF before trailing bracket.", "Ann"},
        {"truncated in a tag", list + "  <curr_config>Ann</curr_con", true,
         "got EOF before trailing bracket.", "Ann"},
        {"mismatched tags", list + "<curr_config>Bo</uuid><uuid>u</uuid></system_config_list>", true,
         "popped tag 'uuid' did not match expected tag 'curr_config'.", "Bo"},
        {"unclosed list", list + "<curr_config>Cy</curr_config>", true, "", "Cy"},
        {"control byte in a value",
         list + "<curr_config>A\x01</curr_config><uuid>u</uuid></system_config_list>", true, "", ""},
        {"line end in a value", list + "<curr_config>A\nB</curr_config></system_config_list>", true, "", ""},
        {"high byte in a value", list + "<curr_config>Jos\xe9</curr_config></system_config_list>", true, "",
         ""},
        {"1 MB value",
         list + "<curr_config>" + std::string(1 << 20, 'v') + "</curr_config></system_config_list>", true,
         "Error in safe_strcpy(), overflow of dest, size 256.", nullptr},
        {"1 MB tag name", list + "<" + std::string(1 << 20, 't') + ">1</x></system_config_list>", true,
         "got unknown xml tag 't", ""},
        {"numbers with junk",
         list + "<system_audio_enable>0junk</system_audio_enable><system_music_enable>x"
                "</system_music_enable><curr_config>D</curr_config></system_config_list>",
         true, "got non-number'x'.", "D"},
        {"unknown tags",
         std::string(header) + "<other><deep><x>1</x></deep></other>" +
             "<system_config_list><shiny>1</shiny><curr_config>E</curr_config>"
             "</system_config_list>",
         true, "got unknown xml tag 'shiny'", "E"},
        {"deeply nested", deep, true, "tags nested too deep.", ""},
        {"huge first line", std::string(header, strlen(header) - 1) + std::string(1 << 20, ' ') + "\n", true,
         "Warning in fget_line(), string overflow.", ""},
        {"carriage returns",
         std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n") +
             "<system_config_list>\r\n<curr_config>F</curr_config>\r\n</system_config_list>\r\n",
         true, "", "F"},
    };
    // load_bytes resets the configuration, so each row starts from defaults and not from the
    // previous row.
    for (const bad_file_case& c : cases) {
        log_capture log;
        EXPECT_EQ(load_bytes(c.bytes), c.loads) << c.what;
        EXPECT_TRUE(log.contains(c.report)) << c.what << "\n" << log.text().substr(0, 2000);
        if (c.curr_config != nullptr) {
            EXPECT_STREQ(config().get_curr_config(), c.curr_config) << c.what;
        }
        if (c.loads) {
            // Whenever load succeeds a uuid exists, made by default if the file gave none.
            EXPECT_STRNE(config().get_uuid(), "") << c.what;
        }
        // Whatever was read, the next save writes a complete, well-formed file.
        EXPECT_TRUE(config().save_system_config_file()) << c.what;
        expect_well_formed_xml(config_file(), c.what);
    }
    // After the loop the settings are those of the last row, the carriage-return file, whose
    // curr_config is F.
    EXPECT_EQ(std::string(config().get_curr_config()), "F");
}

TEST_F(system_config_test, a_failed_save_leaves_the_old_file_whole) {
    config().load_system_config_file("quorvane.cfg");
    config().set_session_name("Original");
    const std::string before = read_file(config_file());
    ASSERT_FALSE(before.empty());
    // 200 extra characters make the next file longer than the old one, whose size becomes the
    // limit below.
    config().set_website_host(std::string(200, 'w').c_str());
    log_capture log;
    // The new file is longer than the limit, so its writing fails part way.
    bool saved = with_file_size_limit(static_cast<long>(before.size()),
                                      [&] { return config().save_system_config_file(); });
    EXPECT_FALSE(saved);
    EXPECT_TRUE(log.contains(
        "velk_client_configdir.ferr Error in velk_client_system_config::save_system_config_file() - "
        "unable to write to config file '" +
        config_file().string() + "'"));
    // The old file is unchanged byte for byte, and the partly written temporary file has been
    // removed.
    EXPECT_EQ(read_file(config_file()), before);
    EXPECT_TRUE(temporary_files_in(config_directory()).empty());
    // Without the limit the same save succeeds and replaces the file.
    EXPECT_TRUE(config().save_system_config_file());
    EXPECT_NE(read_file(config_file()), before);
}

TEST_F(system_config_test, a_left_over_temporary_file_is_never_read) {
    config().load_system_config_file("quorvane.cfg");
    config().set_session_name("Real");
    // What a save killed before its rename leaves behind.
    write_file(fs::path(config_directory()) / "quorvane.cfg.abcdef.tmp",
               std::string(header) + "<system_config_list><curr_config>Half");
    // Loading the real file ignores the stray temporary beside it. Once the real file is gone,
    // load fails rather than reading the temporary.
    ASSERT_TRUE(load_bytes(read_file(config_file())));
    EXPECT_STREQ(config().get_curr_config(), "Real");
    fs::remove(config_file());
    velk_client_system_config::reset_for_tests();
    EXPECT_FALSE(config().load_system_config_file("quorvane.cfg"));
    EXPECT_STREQ(config().get_curr_config(), "");
    // A save goes on to write the real file and leaves the stray one alone.
    config().set_session_name("Again");
    EXPECT_NE(read_file(config_file()).find("Again"), std::string::npos);
}

TEST_F(system_config_test, written_text_matches_the_writer_output) {
    config().set_session_name("x");
    velk_xml_string_writer writer;
    // The saved file must be exactly what write_system_config produces through a string writer.
    config().write_system_config(writer);
    config().load_system_config_file("quorvane.cfg");
    config().save_system_config_file();
    EXPECT_EQ(read_file(config_file()), writer.text());
}

}  // namespace

namespace {

TEST_F(system_config_test, comforts_are_written_after_the_deployment_settings_only_when_set) {
    config().load_system_config_file("quorvane.cfg");
    config().set_uuid("u");
    // The plain file, saved before any comfort is set, is what the end of the test must produce
    // again.
    const std::string plain = read_file(config_file());
    EXPECT_EQ(plain.find("window_"), std::string::npos);
    config().set_server_port(4200);
    config().set_auto_reconnect(true);
    config().set_text_divider(300);
    // A negative window position is written and read back as it is.
    config().set_window_geometry(saved_window_geometry{-20, 40, 1100, 800, true});
    ASSERT_TRUE(config().save_system_config_file());
    std::string written = read_file(config_file());
    // The comforts follow the deployment settings: reconnect, divider, then the five window
    // values.
    EXPECT_NE(written.find("  <server_port>4200</server_port>\n"
                           "  <auto_reconnect>1</auto_reconnect>\n"
                           "  <text_divider>300</text_divider>\n"
                           "  <window_x>-20</window_x>\n"
                           "  <window_y>40</window_y>\n"
                           "  <window_width>1100</window_width>\n"
                           "  <window_height>800</window_height>\n"
                           "  <window_maximized>1</window_maximized>\n"
                           "</system_config_list>\n"),
              std::string::npos)
        << written;
    log_capture log;
    ASSERT_TRUE(load_bytes(written));
    EXPECT_EQ(log.count("unknown xml tag"), 0);
    EXPECT_TRUE(config().get_auto_reconnect());
    EXPECT_EQ(config().get_text_divider(), 300);
    EXPECT_EQ(config().get_window_geometry(), (saved_window_geometry{-20, 40, 1100, 800, true}));
    // Nonsense from a broken file is kept within bounds or dropped.
    std::string broken = written;
    // A negative width makes the whole geometry invalid, while a negative divider is read as 0.
    broken.replace(broken.find("<window_width>1100"), 18, "<window_width>-5");
    broken.replace(broken.find("<text_divider>300"), 17, "<text_divider>-1");
    ASSERT_TRUE(load_bytes(broken));
    EXPECT_FALSE(config().get_window_geometry().valid());
    EXPECT_EQ(config().get_text_divider(), 0);
    // All unset again: the plain format.
    config().set_server_port(0);
    config().set_auto_reconnect(false);
    config().set_text_divider(0);
    // A default-constructed geometry is the unset state, so no window element is written.
    config().set_window_geometry(saved_window_geometry{});
    ASSERT_TRUE(config().save_system_config_file());
    EXPECT_EQ(read_file(config_file()), plain);
}

TEST_F(system_config_test, the_divider_share_replaces_an_older_pixel_value_and_the_split_switch_is_kept) {
    config().load_system_config_file("quorvane.cfg");
    config().set_uuid("u");
    const std::string plain = read_file(config_file());
    // An older file's pixels are read as they were.
    std::string older = plain;
    // Inserts an older pixel-divider element just before the closing list tag; a replace of zero
    // characters inserts without removing anything.
    older.replace(older.find("</system_config_list>"), 0, "  <text_divider>600</text_divider>\n");
    ASSERT_TRUE(load_bytes(older));
    EXPECT_EQ(config().get_text_divider(), 600);
    // A file that has only pixels reads as having no share, which is 0.
    EXPECT_EQ(config().get_text_divider_share(), 0);
    // Once a share is known, the pixels are no longer written.
    config().set_text_divider_share(441);
    config().set_split_view_off(true);
    ASSERT_TRUE(config().save_system_config_file());
    std::string written = read_file(config_file());
    EXPECT_NE(written.find("  <text_divider_share>441</text_divider_share>\n"
                           "  <split_view_off>1</split_view_off>\n"),
              std::string::npos)
        << written;
    // Once a share is set, the pixel element is left out of the file.
    EXPECT_EQ(written.find("<text_divider>"), std::string::npos) << written;
    log_capture log;
    ASSERT_TRUE(load_bytes(written));
    EXPECT_EQ(log.count("unknown xml tag"), 0);
    EXPECT_EQ(config().get_text_divider_share(), 441);
    EXPECT_TRUE(config().get_split_view_off());
    // A share out of range is kept within it.
    config().set_text_divider_share(5000);
    // Shares are clamped to the range 0 to 999, so 5000 becomes 999 and -3 becomes 0.
    EXPECT_EQ(config().get_text_divider_share(), 999);
    config().set_text_divider_share(-3);
    EXPECT_EQ(config().get_text_divider_share(), 0);
    // The share is 0 after the clamp, so clearing the pixels and the switch brings back the plain
    // file.
    config().set_text_divider(0);
    config().set_split_view_off(false);
    ASSERT_TRUE(config().save_system_config_file());
    EXPECT_EQ(read_file(config_file()), plain);
}

}  // namespace
