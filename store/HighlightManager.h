#pragma once

#include "common/CommandIds.h"
#include "store/EventArgs.h"
#include "store/HighlightItem.h"

#include <QStringList>
#include <boost/signals2/signal.hpp>

#include <memory>
#include <unordered_map>
#include <vector>

class CHighlightManager;
class CFolder;
class CBookmark;

// Arguments of the manager's events: the style concerned, valid only during the call.
class CHighlightEventArgs : public CEventArgs {
public:
    explicit CHighlightEventArgs(CHighlightItem& item) : Item(item) {}

    CHighlightItem& Item;
};

// The document's highlight styles: an ordered list of owned styles (the order of the menus, of
// the "Customize Highlights" list and of the file) with an index by id.
class CHighlightManager {
public:
    using IdIndex = std::unordered_map<qint32, CHighlightItem*>;
    using Event = boost::signals2::signal<void(CHighlightManager*, CHighlightEventArgs&)>;

    // Command ranges of the highlight menus: one command per style number, 100 per range.
    static constexpr int CustomizeCommand = Cmd::CustomizeHighlights; // "Customize &highlights..."
    static constexpr int NoHighlightListCommand =
        Cmd::NoHighlight; // "&No highlight" (bookmark list)
    static constexpr int FirstListCommand = Cmd::FirstListHighlight; // bookmark list: 32972..33071
    static constexpr int FirstTreeCommand = Cmd::FirstTreeHighlight; // folder tree: 33072..33171
    static constexpr int NoHighlightTreeCommand =
        Cmd::NoHighlightFolder; // "&No highlight" (folder tree)
    static constexpr int CommandsPerRange = 100;

    // Resource number of the name of a style made with "&Add".
    static constexpr int NewHighlightNameId = 206;
    // Resource number of "<Default>", the first entry of the face list.
    static constexpr int DefaultFaceNameId = 353;

    // The entries of the "&Font name:" list: "<Default>" and then the font families given,
    // leaving out those whose name begins with "@".
    static QStringList FaceChoices(const QStringList& families);
    // The entry of the face list that shows a style: its face, or "<Default>" (0) when the face
    // is not set or not in the list.
    static int FaceChoiceIndex(const CHighlightItem& item, const QStringList& choices);

    // The first command of the styles of a highlight menu, given the command of the menu's
    // second item: the bookmark list range after 32913, the folder tree range after 33172,
    // else -1.
    static int FirstCommandForMenu(int secondItemCommand);
    struct MenuEntry {
        int Command;
        qint32 StyleId;
    };
    // The styles a menu offers, in list order, each with its command (first + style number).
    // A range holds 100 commands: styles beyond the hundredth are not offered.
    std::vector<MenuEntry> MenuEntries(int firstCommand) const;

    // A new manager holds the default styles.
    CHighlightManager();
    CHighlightManager(const CHighlightManager&) = delete;
    CHighlightManager& operator=(const CHighlightManager&) = delete;
    virtual ~CHighlightManager();

    // Raised after a colour, face or style bit of a style changed, and by RefreshAll.
    Event HighlightChanged;
    // Raised by RemoveHighlight after the style left the list and before it is destroyed.
    Event HighlightRemoved;

    qint32 NextId() const { return m_nextId; }
    int Count() const { return int(m_items.size()); }
    // The style at a position of the list; none outside the list.
    CHighlightItem* At(int index) const;
    // Position of a style in the list, -1 when it is not there.
    int IndexOf(const CHighlightItem* item) const;
    const IdIndex& Index() const { return m_index; }

    // The style with an id; none for 0 and for unknown ids.
    CHighlightItem* FindHighlight(qint32 id) const;
    // Takes ownership. A style whose Id is 0 receives NextId; the style joins the index and
    // the end of the list. No event is raised. Returns the style.
    CHighlightItem* AddHighlight(std::unique_ptr<CHighlightItem> item);
    // "&Add" of "Customize Highlights": a style named "New Highlight" with nothing set.
    CHighlightItem* AddNewHighlight();
    // Takes the style out of the index and the list, raises HighlightRemoved, destroys it.
    // Unknown ids do nothing.
    void RemoveHighlight(qint32 id);
    // Removes every style, first to last; NextId becomes 1.
    void Clear();
    // Appends the twelve default styles.
    void LoadDefaults();
    // Drops every cached font and raises HighlightChanged for each style, last to first.
    void RefreshAll();

    // Changes made in "Customize Highlights": each sets the attribute, drops the style's
    // fonts and raises HighlightChanged. Renaming raises nothing.
    void ChangeTextColor(CHighlightItem& item, quint32 color);
    void ChangeBackColor(CHighlightItem& item, quint32 color);
    // An empty face (the "<Default>" entry) clears the face.
    void ChangeFontFace(CHighlightItem& item, const QString& face);
    void ChangeStyleBit(CHighlightItem& item, quint32 bit, bool on);
    static void Rename(CHighlightItem& item, const QString& name) { item.Name = name; }

    // Gives a bookmark or folder highlight id that came from another document's styles (given
    // by their id index) the id of a matching style here, adding a copy of the source style
    // when none matches. False (and the id unchanged) when the source has no such style.
    bool AdoptStyle(qint32& highlightId, const IdIndex& sourceIndex);
    // The same for a bookmark or folder (anything with a Highlight field).
    template <typename T> bool AdoptStyle(T& item, const IdIndex& sourceIndex) {
        return AdoptStyle(item.Highlight, sourceIndex);
    }
    // A style read from an exchange file: the first existing style that is SameAs it, else
    // the style is added with a new id. Returns the style used.
    CHighlightItem* MergeStyle(std::unique_ptr<CHighlightItem> incoming);

    // Replaces all styles by those read from a file: removes every style (each raising
    // HighlightRemoved), refreshes the styles read, enters them in the given order and sets
    // NextId one above the highest id read (1 when none). Styles read without an id receive
    // new ones.
    void ReplaceAll(std::vector<std::unique_ptr<CHighlightItem>> items);

    // Style number of a menu command, -1 when the command is no style command of the range.
    static int StyleNumberFromListCommand(int command);
    static int StyleNumberFromTreeCommand(int command);
    // The id a menu command gives: the style's id, 0 for "&No highlight", none (-1) for a
    // command whose style number is not below the number of styles.
    qint32 IdForListCommand(int command) const;
    qint32 IdForTreeCommand(int command) const;

    // A highlight command of the bookmark list: every bookmark whose Highlight differs takes
    // the id and raises BookmarkChanged on its folder. True when any changed (the document is
    // then marked modified).
    static bool ApplyToBookmarks(const std::vector<CBookmark*>& bookmarks, qint32 id);
    // A highlight command of the folder tree: the folder takes the id; no event is raised.
    // True when it changed.
    static bool ApplyToFolder(CFolder& folder, qint32 id);

    virtual void RaiseHighlightChanged(CHighlightEventArgs& args);
    virtual void RaiseHighlightRemoved(CHighlightEventArgs& args);

private:
    // Takes the style at a list position out of the list and the index, raises
    // HighlightRemoved and destroys it.
    void RemoveAt(std::size_t pos);
    qint32 IdForStyleNumber(int number) const;

    IdIndex m_index;
    std::vector<std::unique_ptr<CHighlightItem>> m_items;
    qint32 m_nextId = 1;
};
