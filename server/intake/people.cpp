#include "intake/people.h"

#include <QRandomGenerator>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <memory>
#include <mutex>
#include <stdexcept>

namespace velmora::intake {

namespace {

// The first ASCII letter or digit of a text that ICU made ASCII.
char first_ascii(const icu::UnicodeString& s)
{
    for (int32_t i = 0; i < s.length(); ++i) {
        const char16_t c = s.charAt(i);
        if (c < 128 && std::isalnum(c))
            return char(std::tolower(c));
    }
    return 0;
}

}  // namespace

std::string initials_of(const std::string& name)
{
    // Making a transliterator reads ICU's rule data: once per process.
    static std::mutex mu;
    static std::unique_ptr<icu::Transliterator> to_ascii;
    std::lock_guard lock(mu);
    if (!to_ascii) {
        UErrorCode status = U_ZERO_ERROR;
        to_ascii.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status) || !to_ascii)
            throw std::runtime_error("ICU has no Han-Latin transliteration");
    }
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    std::string out;
    bool in_word = false;  // within a Latin word, whose first letter is taken already
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        UErrorCode status = U_ZERO_ERROR;
        const bool han = uscript_getScript(c, &status) == USCRIPT_HAN;
        if (u_isdigit(c)) {
            out += char('0' + u_charDigitValue(c));
            in_word = false;
        } else if (han || (u_isalpha(c) && !in_word)) {
            // One character at a time: the first letter of its reading.
            icu::UnicodeString one(c);
            to_ascii->transliterate(one);
            if (const char f = first_ascii(one))
                out += f;
            in_word = !han;
        } else if (!u_isalpha(c))
            in_word = false;
    }
    return out;
}

std::string new_password()
{
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
    std::string out;
    for (int i = 0; i < 10; ++i)
        out += alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))];
    return out;
}

}  // namespace velmora::intake
