/*
 * Reads and writes the two reference forms of an answer file: a class-relative one and a
 * piece-folder path. Both readers pass the file name to parse_answer_file, which splits it at the
 * last underscore and vets each side with plain_part. All three writers build names through
 * answer_file_name, so reading and writing share one layout.
 */
#include "domain/image_ref.h"

#include <charconv>

namespace velmora::domain {

namespace {

constexpr std::string_view kTxt = ".txt";
constexpr std::string_view kPieceFolder = "D:\\web\\cj\\ks_img\\";

bool plain_part(std::string_view s, bool underscore)
{
    // Refusing ".." and every separator but "-", "_" and "." keeps a part from naming another
    // folder.
    if (s.empty() || s.size() > 40 || s.find("..") != std::string_view::npos)
        return false;
    for (char c : s) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'
            || c == '.' || (underscore && c == '_');
        if (!ok)
            return false;
    }
    return true;
}

std::optional<std::int64_t> positive(std::string_view s)
{
    // At most 12 digits keeps from_chars within int64; leading zeros pass ("007" gives 7) and "0"
    // is refused.
    if (s.empty() || s.size() > 12 || s.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::int64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    if (v <= 0)
        return std::nullopt;
    return v;
}

}  // namespace

std::optional<AnswerFile> parse_answer_file(std::string_view name)
{
    if (name.size() <= kTxt.size() || name.substr(name.size() - kTxt.size()) != kTxt)
        return std::nullopt;
    name.remove_suffix(kTxt.size());
    // The last underscore splits, so "2026_0101_12.txt" gives kh "2026_0101" and th "12";
    // "_12.txt" fails on an empty kh.
    const size_t us = name.rfind('_');
    if (us == std::string_view::npos)
        return std::nullopt;
    const std::string_view kh = name.substr(0, us), th = name.substr(us + 1);
    if (!plain_part(kh, true) || !plain_part(th, false))
        return std::nullopt;
    return AnswerFile {std::string(kh), std::string(th)};
}

std::optional<ImageRef> parse_image_ref(std::string_view ref)
{
    const size_t bs = ref.find('\\');
    if (bs == std::string_view::npos)
        return std::nullopt;
    const auto cls = positive(ref.substr(0, bs));
    auto file = parse_answer_file(ref.substr(bs + 1));
    if (!cls || !file)
        return std::nullopt;
    return ImageRef {*cls, std::move(*file)};
}

std::optional<PieceRef> parse_piece_ref(std::string_view record)
{
    // Text from the first comma on is ignored; a record without a comma is taken whole.
    std::string_view path = record.substr(0, record.find(','));
    if (path.substr(0, kPieceFolder.size()) != kPieceFolder)
        return std::nullopt;
    path.remove_prefix(kPieceFolder.size());
    const size_t bs = path.find('\\');
    if (bs == std::string_view::npos)
        return std::nullopt;
    const std::string_view folder = path.substr(0, bs);
    // The first underscore splits exam from subject: "12_3" gives 12 and 3, while "12_3_4" fails
    // since "3_4" is not all digits.
    const size_t us = folder.find('_');
    if (us == std::string_view::npos)
        return std::nullopt;
    const auto exam = positive(folder.substr(0, us)), subject = positive(folder.substr(us + 1));
    auto file = parse_answer_file(path.substr(bs + 1));
    if (!exam || !subject || !file)
        return std::nullopt;
    return PieceRef {*exam, *subject, std::move(*file)};
}

std::string answer_file_name(const std::string& kh, const std::string& th) { return kh + "_" + th + std::string(kTxt); }

std::string image_ref(std::int64_t class_id, const std::string& kh, const std::string& th)
{
    return std::to_string(class_id) + "\\" + answer_file_name(kh, th);
}

std::string piece_ref(std::int64_t exam, std::int64_t subject, const std::string& kh, const std::string& th)
{
    return std::string(kPieceFolder) + std::to_string(exam) + "_" + std::to_string(subject) + "\\"
        + answer_file_name(kh, th);
}

}  // namespace velmora::domain
