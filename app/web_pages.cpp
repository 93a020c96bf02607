/*
 * Maps a menu command's id to a page of the game's website and builds that page's address. The
 * lookup walks the fixed table in order. The address is made from the endpoints' website host, the
 * help server's port when the row asks for it, and the row's path.
 */
#include "app/endpoints.h"

namespace {
// Each row holds the menu id, whether the page is on the help server, the path (some with a
// query), and the status text shown while it opens. Each id appears once.
const web_page WEB_PAGES[] = {
    {59, false, "/?dc", "Opening the main Quorvane web page in your browser..."},
    {60, false, "/forum", "Opening the Quorvane Player Forums in your browser..."},
    {61, false, "/guides?dc", "Opening the Quorvane Player Guides page in your browser..."},
    {62, true, "/help", "Opening the help page search engine in your browser..."},
    {63, false, "/maps?dc", "Opening the Quorvane Maps page in your web browser..."},
    {64, true, "/shops", "Opening the Quorvane Stores and Shops page in your web browser..."},
    {65, true, "/spells", "Opening the Quorvane Spells and Skills page in your web browser..."},
    {66, false, "/quests?dc", "Opening the Quorvane Quest Guides in your web browser..."},
    {67, true, "/areas", "Opening the Quorvane Area list in your web browser..."},
    {68, true, "/rules", "Opening the Quorvane Rules in your web browser..."},
    {69, true, "/commands", "Opening the Quorvane Command list in your web browser..."},
    {70, true, "/socials", "Opening the Quorvane Social list in your web browser..."},
    {71, true, "/faq", "Opening the Quorvane FAQ in your web browser..."},
    {72, true, "/changes", "Opening the Quorvane Changelog in your web browser..."},
};
}  // namespace

const web_page* find_web_page(int menu_id) {
    for (const web_page& page : WEB_PAGES) {
        if (page.menu_id == menu_id) {
            return &page;
        }
    }
    // An id that is not in the table gives null, so callers must check.
    return nullptr;
}

std::string web_page_url(const web_page& page, const client_endpoints& endpoints) {
    std::string url = "http://" + endpoints.website_host;
    if (page.help_server) {
        url += ":8080";
    }
    return url + page.path;
}
