#pragma once
#include <QStringView>

#include <string_view>

// The score of one objective question: the one rule the correction screen,
// the server's correction pages and the reports all score by.
//
// An answer is the set of letters chosen: order and repeats do not change
// it ("BA" and "ABA" are the answer AB). Against the key:
//   - the same letters: the full mark;
//   - some of the key's letters and nothing else: the partial mark (a
//     multiple choice answered in part; a one-answer question has none, its
//     callers pass 0);
//   - a letter not in the key, a blank answer, or no key: 0.
// Letters are compared as they are: "b" is no answer to key "B".
namespace protocol {

enum class ItemMatch { None, Part, Whole };

ItemMatch item_match(std::string_view answer, std::string_view key);
ItemMatch item_match(QStringView answer, QStringView key);

double item_score(ItemMatch match, double full, double partial);

inline double item_score(std::string_view answer, std::string_view key, double full, double partial)
{
    return item_score(item_match(answer, key), full, partial);
}
inline double item_score(QStringView answer, QStringView key, double full, double partial)
{
    return item_score(item_match(answer, key), full, partial);
}

}  // namespace protocol
