/*
 * Loads one scalable face from the first candidate font file that yields one, then turns
 * characters into Qt painter paths by walking FreeType's outline of each glyph. Results, misses
 * included, are cached per character under a mutex, since every load reuses the face's single
 * glyph slot. The library handle lives in Library and the face is kept as a void pointer, released
 * before the library in the destructor. hand_font and print_font are lazily built statics that try
 * the same three files in different orders.
 */
#include "demo/outline_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace velmora {

struct OutlineFont::Library {
    FT_Library ft = nullptr;
    // The result code is not checked here; the constructor tests ft before using it.
    Library() { FT_Init_FreeType(&ft); }
    ~Library()
    {
        if (ft)
            FT_Done_FreeType(ft);
    }
};

namespace {

struct Decompose {
    QPainterPath* path;
    double scale;
    // Scales font units by `scale` and negates y, because FreeType's y grows upward and Qt's
    // downward: (500, 700) in a 1000-unit em becomes (0.5, -0.7).
    QPointF at(const FT_Vector* v) const { return {v->x * scale, -v->y * scale}; }
};

// Each callback appends one segment through the Decompose passed as user data and returns 0 so
// decomposition goes on.
int move_to(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decompose*>(user);
    d->path->moveTo(d->at(to));
    return 0;
}

int line_to(const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decompose*>(user);
    d->path->lineTo(d->at(to));
    return 0;
}

int conic_to(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decompose*>(user);
    d->path->quadTo(d->at(control), d->at(to));
    return 0;
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* d = static_cast<Decompose*>(user);
    d->path->cubicTo(d->at(c1), d->at(c2), d->at(to));
    return 0;
}

}  // namespace

OutlineFont::OutlineFont(const std::vector<Candidate>& candidates) : lib_(std::make_unique<Library>())
{
    if (!lib_->ft)
        return;
    for (const Candidate& c : candidates) {
        FT_Face probe = nullptr;
        // Face index -1 only probes the file for num_faces, the count of faces in a collection;
        // the probe is closed at once.
        if (FT_New_Face(lib_->ft, c.file.c_str(), -1, &probe) != 0)
            continue;
        const FT_Long faces = probe->num_faces;
        FT_Done_Face(probe);
        FT_Face chosen = nullptr;
        for (FT_Long i = 0; i < faces && !chosen; ++i) {
            FT_Face f = nullptr;
            if (FT_New_Face(lib_->ft, c.file.c_str(), i, &f) != 0)
                continue;
            // rfind(family, 0) == 0 is a prefix test: family "Sans SC" matches a face named "Sans
            // SC Medium". Faces that do not match are closed so none are left open.
            if (f->family_name && std::string(f->family_name).rfind(c.family, 0) == 0 && FT_IS_SCALABLE(f))
                chosen = f;
            else
                FT_Done_Face(f);
        }
        // Without a match face 0 is opened; a failed open resets chosen to null so the next
        // candidate is tried.
        if (!chosen && FT_New_Face(lib_->ft, c.file.c_str(), 0, &chosen) != 0)
            chosen = nullptr;
        if (chosen && FT_IS_SCALABLE(chosen)) {
            face_ = chosen;
            family_ = QString::fromUtf8(chosen->family_name ? chosen->family_name : "");
            return;
        }
        // A face that opened but has no scalable outlines is closed and the next candidate tried.
        if (chosen)
            FT_Done_Face(chosen);
    }
}

OutlineFont::~OutlineFont()
{
    // The face is released here, and lib_, the first member, is destroyed last, so the face never
    // outlives its library.
    cache_.clear();
    if (face_)
        FT_Done_Face(static_cast<FT_Face>(face_));
}

const OutlineFont::Glyph* OutlineFont::glyph(char32_t c)
{
    if (!face_)
        return nullptr;
    // The lock covers both the lookup and the load, because FT_Load_Glyph overwrites the face's
    // one glyph slot.
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(c); it != cache_.end())
        return it->second.get();
    auto face = static_cast<FT_Face>(face_);
    std::unique_ptr<Glyph> g;
    // Index 0 means the font lacks the character; a null pointer is cached for it, so the miss is
    // not looked up again.
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(c));
    // Unscaled: the outline in font units, never an embedded bitmap.
    if (index != 0 && FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE) == 0
        && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        g = std::make_unique<Glyph>();
        // Dividing by units_per_EM gives the 1-unit em: with 2048 units, an advance of 1024
        // becomes 0.5.
        Decompose d {&g->path, 1.0 / face->units_per_EM};
        const FT_Outline_Funcs funcs {move_to, line_to, conic_to, cubic_to, 0, 0};
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &d);
        // Winding fill, so overlapping contours fill instead of leaving the holes the odd-even
        // rule would cut.
        g->path.setFillRule(Qt::WindingFill);
        g->advance = double(face->glyph->metrics.horiAdvance) / face->units_per_EM;
    }
    // Each Glyph sits behind a unique_ptr, so its address stays fixed when the map rehashes.
    return cache_.emplace(c, std::move(g)).first->second.get();
}

OutlineFont& hand_font()
{
    // Built on the first call; C++ makes a static's initialisation thread-safe. The list order is
    // the fallback order.
    static OutlineFont font({{"/usr/share/fonts/truetype/arphic/ukai.ttc", "AR PL UKai CN"},
        {"/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", "Noto Serif CJK SC"},
        {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "Noto Sans CJK SC"}});
    return font;
}

OutlineFont& print_font()
{
    // The same three files as hand_font, with the sans face tried first.
    static OutlineFont font({{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "Noto Sans CJK SC"},
        {"/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", "Noto Serif CJK SC"},
        {"/usr/share/fonts/truetype/arphic/ukai.ttc", "AR PL UKai CN"}});
    return font;
}

}  // namespace velmora
