#include "domain/text.h"

#include "protocol/records.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

namespace velmora {

std::string field(const std::string& s) { return protocol::field(QString::fromStdString(s)).toStdString(); }

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    for (const QString& piece : protocol::split(QString::fromStdString(s), QString(QChar::fromLatin1(sep))))
        out.push_back(piece.toStdString());
    return out;
}

std::string mark_text(double v)
{
    // Rounding first drops float noise (of sums); scores keep the places
    // they were keyed with, 3.125 too.
    const double r = std::round(v * 1e9) / 1e9;
    char buf[32];
    // Most marks and totals are whole: written as the integer they are,
    // the same text at a fraction of the cost.
    if (r == std::trunc(r) && std::abs(r) < 1e15) {
        const auto whole = std::to_chars(buf, buf + sizeof buf, std::int64_t(r));
        return std::string(buf, whole.ptr);
    }
    const auto res = std::to_chars(buf, buf + sizeof buf, r);
    std::string s(buf, res.ptr);
    if (s == "-0")
        s = "0";
    return s;
}

std::string time_text(std::int64_t epoch_seconds)
{
    const std::time_t t = std::time_t(epoch_seconds);
    std::tm tm {};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

bool parse_score(const std::string& s, double& out)
{
    if (s.empty() || s.size() > 12)
        return false;
    int dots = 0, digits = 0;
    for (char c : s) {
        if (c == '.')
            ++dots;
        else if (c >= '0' && c <= '9')
            ++digits;
        else
            return false;
    }
    if (dots > 1 || digits == 0)
        return false;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    return res.ec == std::errc() && res.ptr == s.data() + s.size() && std::isfinite(out);
}

bool score_within(const std::string& score, double full_mark)
{
    // Both as digit strings: the integer part without leading zeros, the
    // fraction without trailing ones; then the longer integer part is the
    // larger number, and equal lengths compare digit by digit.
    auto parts = [](std::string s) {
        const size_t dot = s.find('.');
        std::string whole = s.substr(0, dot), frac = dot == std::string::npos ? std::string() : s.substr(dot + 1);
        whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
        while (!frac.empty() && frac.back() == '0')
            frac.pop_back();
        return std::pair(whole, frac);
    };
    const auto [sw, sf] = parts(score);
    const auto [fw, ff] = parts(mark_text(full_mark));
    if (sw.size() != fw.size())
        return sw.size() < fw.size();
    if (sw != fw)
        return sw < fw;
    return sf <= ff;  // "" < "5" < "51" < "6": a fraction compares as its digits
}

bool score_on_step(const std::string& score, double step)
{
    if (!(step > 0))
        return true;
    auto parts = [](const std::string& s) {
        const size_t dot = s.find('.');
        std::string whole = s.substr(0, dot), frac = dot == std::string::npos ? std::string() : s.substr(dot + 1);
        while (!frac.empty() && frac.back() == '0')
            frac.pop_back();
        return std::pair(whole, frac);
    };
    const auto [sw, sf] = parts(score);
    const auto [tw, tf] = parts(mark_text(step));
    // A multiple of the step has no more decimal places than the step.
    if (sf.size() > tf.size())
        return false;
    if (tf.size() > 6)  // no step of ours; its multiples as doubles then
        return std::fabs(std::remainder(std::stod(score), step)) < 1e-9;
    // Both in units of the step's last place: at most 12 + 6 digits.
    const size_t places = tf.size();  // a lambda may not capture a structured binding in every compiler
    auto units = [places](const std::string& whole, std::string frac) {
        frac.resize(places, '0');
        std::int64_t v = 0;
        for (const char c : whole + frac)
            v = v * 10 + (c - '0');
        return v;
    };
    const std::int64_t s = units(sw, sf), t = units(tw, tf);
    return t > 0 && s % t == 0;
}

std::string trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return std::string(s.substr(b, e - b));
}

std::optional<std::int64_t> parse_integer(std::string_view s)
{
    const std::string t = trim(s);
    if (t.empty())
        return std::nullopt;
    std::int64_t v = 0;
    const char* first = t.data();
    if (*first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), v);
    if (ec != std::errc() || ptr != t.data() + t.size())
        return std::nullopt;
    return v;
}

}  // namespace velmora
