/*
 * Reads the four endpoint settings from the system configuration instance into a fresh
 * client_endpoints on each call.
 */
#include "app/endpoints.h"

#include "config/system_config.h"

client_endpoints load_client_endpoints() {
    velk_client_system_config& config = velk_client_system_config::instance();
    client_endpoints endpoints;
    endpoints.server_host = config.get_server_host();
    endpoints.server_port = config.get_server_port();
    endpoints.web_host = config.get_web_host();
    endpoints.website_host = config.get_website_host();
    return endpoints;
}
