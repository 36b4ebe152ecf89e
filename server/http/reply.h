#pragma once
// What a page answers: a status, a text (UTF-8 here, GBK on the wire) or
// raw bytes, and extra headers. Failures carry "运行时错误", the phrase the
// client's error-page check knows.

#include "protocol/markers.h"

#include <string>
#include <utility>
#include <vector>

namespace velmora {

namespace marker = protocol::marker;

struct Reply {
    int status = 200;
    std::string body;  // UTF-8 text (sent as GBK) or raw bytes
    std::string content_type = "text/html; charset=GBK";
    bool raw = false;     // body is bytes, not text
    std::string file {};  // a file sent as it is, streamed (downloads); body unused
    std::vector<std::pair<std::string, std::string>> headers {};  // extra headers (Set-Cookie)

    static Reply text(std::string t, int status = 200) { return Reply {status, std::move(t)}; }
    // Failures carry "运行时错误", the phrase the client's error-page check
    // knows: without it a refused save or batch would be read as a reply.
    static Reply bad(const std::string& what)
    {
        return Reply {400, std::string("参数错误（") + protocol::marker::runtime_error + "）：" + what};
    }
    static Reply not_found() { return Reply {404, std::string("404 ") + protocol::marker::page_not_found}; }
};

}  // namespace velmora
