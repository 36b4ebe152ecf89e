#pragma once
// A request as the pages see it: the front has read it whole, so nothing
// here waits on the client.

#include "http/query.h"

#include <string>

namespace velmora {

struct Request {
    std::string method;         // "GET"
    std::string target;         // raw, as sent: "/cj/x.asp?a=%D5%C5"
    std::string path;           // the target before '?', %XX decoded
    Query query;                // decoded from the raw target (GBK)
    std::string cookie;         // the Cookie header, or empty
    std::string forwarded_for;  // the X-Forwarded-For header, or empty
    std::string peer;           // the address that connected
};

}  // namespace velmora
