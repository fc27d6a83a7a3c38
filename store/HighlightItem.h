#pragma once

#include <QString>
#include <QtGlobal>

#include <map>
#include <memory>

// A highlight style: a named drawing style (text colour, background colour, font face and the
// bold, italic, underline and strikeout bits) that bookmarks and folders refer to by id.
//
// Colours are 32-bit values laid out as 0x00BBGGRR (red in the low byte).

// Font description that the user interface turns into a real font. The core keeps the fonts
// it is given but never draws.
struct CHighlightFontSpec {
    int Scale = 100;      // text scale in percent
    bool HasFace = false; // when false the base font's face is kept
    QString Face;         // at most 31 characters (the face field of a logical font)
    int Weight = 0;       // 700 for bold, else 0 (the default weight)
    bool Italic = false;
    bool Underline = false;
    bool Strikeout = false;

    // Height of the scaled font for a base font of the given ascent: minus the whole part of
    // scale / 100 x ascent. Only used when Scale is not 100 (at 100 the base height is kept).
    int ScaledHeight(int baseAscent) const;

    bool operator==(const CHighlightFontSpec&) const = default;
};

// A font made by the user interface; owned by the style's font cache.
class IHighlightFont {
public:
    virtual ~IHighlightFont() = default;
};

// Makes fonts from descriptions (the user interface supplies one; tests use a fake).
class IHighlightFontFactory {
public:
    virtual ~IHighlightFontFactory() = default;
    // Returns no font when the platform refuses to create it.
    virtual std::unique_ptr<IHighlightFont> CreateFont(const CHighlightFontSpec& fontSpec) = 0;
};

class CHighlightItem {
public:
    // Bits of SetFlags: which optional attributes are set.
    static constexpr quint32 TextColorSet = 0x1;
    static constexpr quint32 BackColorSet = 0x2;
    static constexpr quint32 FontFaceSet = 0x4;

    // Bits of Style.
    static constexpr quint32 Bold = 0x1;
    static constexpr quint32 Italic = 0x2;
    static constexpr quint32 Underline = 0x4;
    static constexpr quint32 Strikeout = 0x8;

    // Length of the platform's font face field without its terminator.
    static constexpr int MaxFaceLength = 31;

    static constexpr quint32 Rgb(int r, int g, int b) {
        return quint32(r & 0xFF) | (quint32(g & 0xFF) << 8) | (quint32(b & 0xFF) << 16);
    }

    // The system colours used for attributes a style does not set. They start as black text on
    // white; the user interface sets the desktop's colours at start-up.
    static void SetSystemColors(quint32 windowText, quint32 window);
    static quint32 SystemWindowTextColor();
    static quint32 SystemWindowColor();

    CHighlightItem() = default;
    explicit CHighlightItem(const QString& name) : Name(name) {}
    CHighlightItem(const CHighlightItem&) = delete;
    CHighlightItem& operator=(const CHighlightItem&) = delete;
    ~CHighlightItem() = default;

    // Copies the stored attributes (id, colours, flags, style bits, name, face); the copy's
    // own font cache is left as it is.
    void CopyStyleFrom(const CHighlightItem& other);

    bool HasTextColor() const { return (SetFlags & TextColorSet) != 0; }
    bool HasBackColor() const { return (SetFlags & BackColorSet) != 0; }
    bool HasFontFace() const { return (SetFlags & FontFaceSet) != 0; }

    void SetTextColor(quint32 color);
    void SetBackColor(quint32 color);
    // An empty face (the "<Default>" entry) clears the face and its flag.
    void SetFontFace(const QString& face);
    void SetStyleBit(quint32 bit, bool on);

    quint32 EffectiveTextColor() const;
    quint32 EffectiveBackColor() const;

    // The description of this style's font at a text scale.
    CHighlightFontSpec FontSpec(int scale) const;
    // The style's font at a text scale, from the cache or made by the factory; none when the
    // factory fails (nothing is cached then).
    IHighlightFont* GetFont(int scale, IHighlightFontFactory& factory);
    void ClearFontCache();
    int CachedFontCount() const { return int(m_fonts.size()); }

    // Clears the font cache and drops the face flag when the face is empty. Called for every
    // style read from a file and for copied styles.
    void Refresh();

    // Whether an incoming style matches this existing one: same name and style bits, and the
    // same colours and face as far as this style sets them.
    bool SameAs(const CHighlightItem& incoming) const;

    quint32 SetFlags = 0;
    quint32 Style = 0;
    QString Name;
    QString FontFace;
    quint32 TextColor = 0;
    quint32 BackColor = 0;
    qint32 Id = 0;

private:
    std::map<int, std::unique_ptr<IHighlightFont>> m_fonts;
};
