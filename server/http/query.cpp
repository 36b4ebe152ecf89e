#include "http/query.h"

#include "protocol/gbk.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace velmora {

namespace {
std::string from_bytes(const QByteArray& b) { return std::string(b.constData(), size_t(b.size())); }
QByteArrayView view(std::string_view s) { return QByteArrayView(s.data(), qsizetype(s.size())); }
std::string form_decode_bytes(std::string_view raw) { return from_bytes(protocol::form_decode(view(raw))); }
}  // namespace

// ASCII is the same in GBK and UTF-8: such a text (an image reply, most
// query values) skips the conversion.
static bool all_ascii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string gbk_to_utf8(std::string_view gbk)
{
    if (all_ascii(gbk))
        return std::string(gbk);
    return from_bytes(protocol::from_gbk(view(gbk)).toUtf8());
}

std::string utf8_to_gbk(std::string_view utf8)
{
    if (all_ascii(utf8))
        return std::string(utf8);
    // A page of thousands of rows is mostly ASCII, and its other texts (a
    // class, a word before a number) come again and again: only each
    // distinct run of other characters goes through the converter, once.
    // ASCII bytes never occur inside a UTF-8 character, so no run splits one.
    std::string out;
    out.reserve(utf8.size());
    std::unordered_map<std::string_view, std::string> converted;
    const auto high = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    auto at = utf8.begin();
    while (at != utf8.end()) {
        const auto run = std::find_if(at, utf8.end(), high);
        out.append(at, run);
        if (run == utf8.end())
            break;
        at = std::find_if_not(run, utf8.end(), high);
        const std::string_view text(&*run, size_t(at - run));
        auto it = converted.find(text);
        if (it == converted.end())
            it = converted.emplace(text, from_bytes(protocol::gbk_bytes(QString::fromUtf8(view(text))))).first;
        out += it->second;
    }
    return out;
}

Query Query::from_target(std::string_view target)
{
    Query q;
    const size_t qm = target.find('?');
    // A target without "?" has no query; a bare "a=1&b=2" is a query.
    std::string_view rest;
    if (qm != std::string_view::npos)
        rest = target.substr(qm + 1);
    else if (!target.empty() && target.front() != '/')
        rest = target;
    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    while (!rest.empty()) {
        const size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (pair.empty())
            continue;
        const size_t eq = pair.find('=');
        const std::string key = form_decode_bytes(pair.substr(0, eq));
        const std::string value
            = eq == std::string_view::npos ? std::string() : gbk_to_utf8(form_decode_bytes(pair.substr(eq + 1)));
        q.values_.emplace(key, value);
    }
    return q;
}

std::string Query::text(const std::string& key) const { return trim(raw_text(key)); }

std::string Query::raw_text(const std::string& key) const
{
    const auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}

std::optional<std::int64_t> Query::integer(const std::string& key) const
{
    if (!has(key))
        return std::nullopt;
    return parse_integer(raw_text(key));
}

}  // namespace velmora
