#pragma once
// Text and number rules every page and the access check share: the record
// writers for the texts the client splits at ";" and ",", marks and scores
// as text, and the whole numbers of a query.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The protocol's record rules for UTF-8 strings. field: the separators and
// what HTML would change become their full-width forms, so a name never
// splits a record. split: the client's lists (fs_str, th_bj) cut at `sep`.
std::string field(const std::string& s);
std::vector<std::string> split(const std::string& s, char sep);
// Shortest decimal text of a mark: 10, 7.5, 0.25, 3.125.
std::string mark_text(double v);
// "2026-12-10 13:05:00", local time.
std::string time_text(std::int64_t epoch_seconds);
// Strict score text: digits with at most one ".", nothing else.
bool parse_score(const std::string& s, double& out);
// A score text parse_score accepts, compared as the decimal it spells with
// the full mark (no float tolerance: "4.0000000005" is above 4).
bool score_within(const std::string& score, double full_mark);
// A score text parse_score accepts that is a whole multiple of `step` (the
// question's 1 or 0.5), again as the decimal it spells: "3.50" is on a step
// of 0.5, "3.25" and "3.0000000001" are not. A step of 0 or less: any.
bool score_on_step(const std::string& score, double step);
// A whole number (optional sign, digits only, blanks around allowed).
std::optional<std::int64_t> parse_integer(std::string_view s);
std::string trim(std::string_view s);

}  // namespace velmora
