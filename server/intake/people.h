#pragma once
// What the intake makes up for a person: the lookup initials of a name and
// a new teacher's first password.

#include <string>

namespace velmora::intake {

// The lower-case initials the school and teacher lookups match: the first
// letter of each Chinese character's pinyin (ICU's Han-Latin), the first
// letter of each Latin word, digits as they are. 张明 -> "zm",
// 第一中学 -> "dyzx", "Anna Lee" -> "al".
std::string initials_of(const std::string& name);

// A password a teacher can read off a sheet and type: ten characters from
// letters and digits that cannot be taken for one another (no 0/O, 1/l/I),
// from the system's random source.
std::string new_password();

}  // namespace velmora::intake
