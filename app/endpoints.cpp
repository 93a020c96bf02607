#include "app/endpoints.h"

client_endpoints load_client_endpoints() {
    client_endpoints endpoints;
    return endpoints;
}
