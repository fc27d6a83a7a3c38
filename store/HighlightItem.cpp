/*
 * Resolves the colours and fonts of a highlight style. A colour or face counts only when its
 * SetFlags bit is set; otherwise the process-wide window colours apply. GetFont caches one font
 * per scale, and each setter that changes the face or style bits empties that cache.
 */
#include "store/HighlightItem.h"

namespace {

// Black text on white until SetSystemColors supplies the desktop's colours.
quint32 g_windowTextColor = CHighlightItem::Rgb(0, 0, 0);
quint32 g_windowColor = CHighlightItem::Rgb(255, 255, 255);

} // namespace

int CHighlightFontSpec::ScaledHeight(int baseAscent) const {
    // The 64-bit product avoids overflow; division truncates toward zero, e.g. Scale 125 and
    // ascent 13 give 1625 / 100 = 16, returned as -16.
    return -int(qint64(Scale) * baseAscent / 100);
}

void CHighlightItem::SetSystemColors(quint32 windowText, quint32 window) {
    g_windowTextColor = windowText;
    g_windowColor = window;
}

quint32 CHighlightItem::SystemWindowTextColor() {
    return g_windowTextColor;
}

quint32 CHighlightItem::SystemWindowColor() {
    return g_windowColor;
}

void CHighlightItem::CopyStyleFrom(const CHighlightItem& other) {
    Id = other.Id;
    TextColor = other.TextColor;
    BackColor = other.BackColor;
    SetFlags = other.SetFlags;
    Style = other.Style;
    Name = other.Name;
    FontFace = other.FontFace;
}

void CHighlightItem::SetTextColor(quint32 color) {
    TextColor = color;
    SetFlags |= TextColorSet;
}

void CHighlightItem::SetBackColor(quint32 color) {
    BackColor = color;
    SetFlags |= BackColorSet;
}

void CHighlightItem::SetFontFace(const QString& face) {
    FontFace = face;
    if (face.isEmpty())
        SetFlags &= ~FontFaceSet;
    else
        SetFlags |= FontFaceSet;
    // Cached fonts were built from the old face, so they must be rebuilt.
    ClearFontCache();
}

void CHighlightItem::SetStyleBit(quint32 bit, bool on) {
    if (on)
        Style |= bit;
    else
        Style &= ~bit;
    ClearFontCache();
}

quint32 CHighlightItem::EffectiveTextColor() const {
    return HasTextColor() ? TextColor : g_windowTextColor;
}

quint32 CHighlightItem::EffectiveBackColor() const {
    return HasBackColor() ? BackColor : g_windowColor;
}

CHighlightFontSpec CHighlightItem::FontSpec(int scale) const {
    CHighlightFontSpec fontSpec;
    fontSpec.Scale = scale;
    if (HasFontFace()) {
        fontSpec.HasFace = true;
        // The face field holds 31 characters; a longer stored name is cut there.
        fontSpec.Face = FontFace.left(MaxFaceLength);
    }
    fontSpec.Weight = (Style & Bold) ? 700 : 0;
    fontSpec.Italic = (Style & Italic) != 0;
    fontSpec.Underline = (Style & Underline) != 0;
    fontSpec.Strikeout = (Style & Strikeout) != 0;
    return fontSpec;
}

IHighlightFont* CHighlightItem::GetFont(int scale, IHighlightFontFactory& factory) {
    auto it = m_fonts.find(scale);
    if (it != m_fonts.end())
        return it->second.get();
    // A failed creation is not cached, so the next call for this scale tries again; a returned
    // pointer lives only until the cache is cleared.
    std::unique_ptr<IHighlightFont> font = factory.CreateFont(FontSpec(scale));
    if (!font)
        return nullptr;
    IHighlightFont* raw = font.get();
    m_fonts.emplace(scale, std::move(font));
    return raw;
}

void CHighlightItem::ClearFontCache() {
    m_fonts.clear();
}

void CHighlightItem::Refresh() {
    ClearFontCache();
    // Keeps the rule that FontFaceSet implies a non-empty face.
    if (HasFontFace() && FontFace.isEmpty())
        SetFlags &= ~FontFaceSet;
}

bool CHighlightItem::SameAs(const CHighlightItem& incoming) const {
    if (Name != incoming.Name)
        return false;
    // Only what this item sets is compared, against the incoming item's effective colours: with
    // black set here, an incoming item without a text colour matches while the window text colour
    // is black.
    if (HasTextColor() && incoming.EffectiveTextColor() != TextColor)
        return false;
    if (HasBackColor() && incoming.EffectiveBackColor() != BackColor)
        return false;
    if (HasFontFace() && FontFace != incoming.FontFace)
        return false;
    return Style == incoming.Style;
}
