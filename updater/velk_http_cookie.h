#pragma once
// A cookie record of the HTTP processor. The client never sends cookies; the record exists for the
// processor's cookie lists and keeps its fields within their fixed sizes.

#include <string>

class velk_http_cookie {
  public:
    static constexpr size_t max_key = 63;
    static constexpr size_t max_domain = 63;
    static constexpr size_t max_value = 255;

    // Too long: reported, and the key is left empty / the domain or value unchanged.
    bool set_key(const char* text);
    bool set_domain(const char* text);
    bool set_value(const char* text);

    const std::string& key() const { return key_; }
    const std::string& domain() const { return domain_; }
    const std::string& value() const { return value_; }
    int max_age_seconds = 300;
    bool secure = true;

  private:
    std::string key_;
    std::string domain_;
    std::string value_;
};
