// Request URLs: joining a base address with an API path, percent-encoding for scripts, and the
// check of texts that go into the request line or a header line.
#pragma once
#include <string>
#include <string_view>

namespace ks::net {

// The URL a request goes to: `url`, with "http://" put in front unless it begins with "http"
// (in any case), then "/" and `api` when `api` is not empty ("/" only when `url` does not end
// in one already). `https` tells whether it begins with "https", in any case. False (out
// untouched) for a null url or one of fewer than 6 characters.
bool HTTP_JoinUrl(std::string& out, bool& https, const char* url, const char* api);

// A CR or LF would end the request line or a header line early and start one the caller did
// not name; a NUL would cut it.
bool HoldsLineBreakOrNul(std::string_view text);

// Every byte except 0-9, A-Z, a-z and "~-_." becomes "%" and two upper-case hex digits ("/"
// included). The result lives in one buffer until the next call; null for null.
const char* HTTP_URLEncode(const char* text);

}  // namespace ks::net
