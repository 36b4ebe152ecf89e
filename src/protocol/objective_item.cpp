/*
 * Scores one objective answer against its key, treating both as sets of characters, through one
 * template shared by the narrow and UTF-16 overloads. item_score then maps the match to the full
 * mark, the partial mark or 0.
 */
#include "protocol/objective_item.h"

namespace protocol {

namespace {

// Set comparison by lookups: answers and keys are a few letters long.
template <class Char> ItemMatch match(std::basic_string_view<Char> answer, std::basic_string_view<Char> key)
{
    if (answer.empty() || key.empty())
        return ItemMatch::None;
    // Any answer character missing from the key gives None before coverage is checked, so "AD"
    // against the key "ABC" scores 0, not the partial mark.
    for (const Char c : answer)
        if (key.find(c) == key.npos)
            return ItemMatch::None;
    for (const Char c : key)
        if (answer.find(c) == answer.npos)
            return ItemMatch::Part;
    return ItemMatch::Whole;
}

}  // namespace

ItemMatch item_match(std::string_view answer, std::string_view key) { return match(answer, key); }

ItemMatch item_match(QStringView answer, QStringView key)
{
    return match(std::u16string_view(answer.utf16(), size_t(answer.size())),
        std::u16string_view(key.utf16(), size_t(key.size())));
}

double item_score(ItemMatch match, double full, double partial)
{
    switch (match) {
    case ItemMatch::Whole:
        return full;
    case ItemMatch::Part:
        return partial;
    case ItemMatch::None:
        break;
    }
    return 0;
}

}  // namespace protocol
