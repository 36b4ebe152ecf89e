/*
 * Reads and writes whole image files, confines recorded relative paths to the image root, and
 * caches encoded image replies. The cache is one process-wide ImageReplies behind a mutex: an
 * entry is keyed by the file's path string and holds only while the file's size and modification
 * time equal the stamp taken when it was kept. entries_ and the recency list used_ point at each
 * other and change together through drop.
 */
#include "images/image_store.h"

#include <atomic>
#include <fstream>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

namespace velmora {

bool read_image_file(const std::filesystem::path& file, std::string& out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool write_image_file(const std::filesystem::path& file, const std::string& jpeg)
{
    // The counter and the thread's id hash give each call its own temporary name, so two writers
    // of the same file in this process never write into one temporary.
    static std::atomic<unsigned> serial {0};
    if (jpeg.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path tmp = file;
    tmp += ".tmp" + std::to_string(serial++) + "-"
        + std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
    {
        std::ofstream out(tmp, std::ios::binary);
        if (!out)
            return false;
        out.write(jpeg.data(), std::streamsize(jpeg.size()));
        if (!out)
            return false;
    }
    // The rename puts the whole file in place at once, so a reader sees the old file or the new
    // one. If it fails, the temporary is removed and the call still succeeds when some file
    // already exists under the name.
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return std::filesystem::exists(file);
    }
    return true;
}

bool inside(const std::filesystem::path& root, const std::filesystem::path& p)
{
    // Both paths are resolved, then every component of root must equal the leading component of p
    // at the same place: /img/a/b lies within /img, while /imgx/a does not, since imgx and img
    // differ as whole components.
    const std::filesystem::path r = std::filesystem::weakly_canonical(root), c = std::filesystem::weakly_canonical(p);
    auto ri = r.begin(), ci = c.begin();
    for (; ri != r.end(); ++ri, ++ci)
        if (ci == c.end() || *ri != *ci)
            return false;
    return true;
}

std::optional<std::filesystem::path> stored_file(const std::filesystem::path& root, const std::string& rel)
{
    // Two dots anywhere are refused, even inside a name such as a..b, before the resolved check,
    // which also catches links leading out.
    if (rel.empty() || std::filesystem::path(rel).is_absolute() || rel.find("..") != std::string::npos)
        return std::nullopt;
    std::filesystem::path file = root / std::filesystem::path(rel);
    if (!inside(root, file))
        return std::nullopt;
    return file;
}

namespace {

class ImageReplies {
public:
    std::optional<std::string> find(const std::filesystem::path& file)
    {
        // The stamp is read before locking, so filesystem calls never run under mu_; a file that
        // can no longer be examined is a miss.
        const auto stamp = stamp_of(file);
        if (!stamp)
            return std::nullopt;
        std::lock_guard lock(mu_);
        const auto it = entries_.find(file.string());
        if (it == entries_.end())
            return std::nullopt;
        if (it->second.stamp != *stamp) {
            drop(it);
            return std::nullopt;
        }
        // A hit moves the key to the front of used_, so eviction from the back removes the least
        // recently used entry.
        used_.splice(used_.begin(), used_, it->second.use);
        return *it->second.text;
    }

    void keep(const std::filesystem::path& file, const std::string& text)
    {
        const auto stamp = stamp_of(file);
        // A text over a quarter of the limit, 16 MB, is never kept, so one entry cannot push out
        // most of the others.
        if (!stamp || text.size() > kLimit / 4)
            return;
        std::lock_guard lock(mu_);
        const std::string key = file.string();
        if (const auto it = entries_.find(key); it != entries_.end())
            drop(it);
        used_.push_front(key);
        entries_.emplace(key, Entry {std::make_shared<const std::string>(text), *stamp, used_.begin()});
        bytes_ += text.size();
        while (bytes_ > kLimit && !used_.empty())
            drop(entries_.find(used_.back()));
    }

private:
    static constexpr size_t kLimit = 64u << 20;
    struct Stamp {
        std::uintmax_t size;
        std::filesystem::file_time_type time;
        bool operator!=(const Stamp& o) const { return size != o.size || time != o.time; }
    };
    struct Entry {
        std::shared_ptr<const std::string> text;
        Stamp stamp;
        std::list<std::string>::iterator use;
    };

    static std::optional<Stamp> stamp_of(const std::filesystem::path& file)
    {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        if (ec)
            return std::nullopt;
        const auto time = std::filesystem::last_write_time(file, ec);
        if (ec)
            return std::nullopt;
        return Stamp {size, time};
    }

    void drop(std::unordered_map<std::string, Entry>::iterator it)
    {
        bytes_ -= it->second.text->size();
        used_.erase(it->second.use);
        entries_.erase(it);
    }

    std::mutex mu_;
    std::unordered_map<std::string, Entry> entries_;
    std::list<std::string> used_;  // most recently used first
    size_t bytes_ = 0;
};

ImageReplies& image_replies()
{
    static ImageReplies replies;
    return replies;
}

}  // namespace

std::optional<std::string> cached_image_reply(const std::filesystem::path& file) { return image_replies().find(file); }

void keep_image_reply(const std::filesystem::path& file, const std::string& text) { image_replies().keep(file, text); }

}  // namespace velmora
