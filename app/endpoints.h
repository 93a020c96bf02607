// Where the client connects and which web pages it opens. The hosts are deployment settings of the
// system configuration; the built-in values stand when a setting is absent.
#pragma once

#include <string>

struct client_endpoints {
    std::string server_host;
    int server_port = 4103;
    std::string web_host;      // drawn under the logo; serves the soundpack
    std::string website_host;  // main web site; its help server is on port 8080
};

// The endpoints as the current system configuration gives them.
client_endpoints load_client_endpoints();

// The Help menu's and the logo's web pages.
struct web_page {
    int menu_id;
    bool help_server;  // false: main web site
    const char* path;
    const char* notice;
};

const web_page* find_web_page(int menu_id);
std::string web_page_url(const web_page& page, const client_endpoints& endpoints);
