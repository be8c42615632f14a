/// \file
/// The list utility: walks and searches the list text of an enumeration pin.
#pragma once

#include <cstdint>
#include <string_view>

#include <qk/EnumEntry.h>
#include <qk/ListWalk.h>
#include <qk/WideText.h>

namespace qk {

/// Iterator over the list text of an enumeration pin, the text that names the
/// values such a pin can take (the forms, and how numbers and labels are read:
/// ListWalk.h). This is the list utility's face with exceptions: it keeps its
/// own copy of the text and of the current item's label, so copying texts may
/// raise std::bad_alloc, and the constructor raises std::out_of_range for a
/// text without room for its bounds (below). A plug-in built without
/// exceptions (RUNTIME NO_EXCEPTIONS) uses the other face, ListWalk and the
/// std::nothrow forms of the free functions, which allocate nothing and
/// answer every failure; here either failure would end its process.
///
/// The walk: first(); then, while !atEnd(), read current() and call next().
/// Nothing is cached: every walk reads the text again. Until the first call of
/// first() the walk stands at its end.
///
///     EnumList list(u"range 0,10");
///     for (list.first(); !list.atEnd(); list.next()) use(list.current().value);
///
/// Thread: any; an EnumList holds its walk, so one object serves one thread at
/// a time, and separate objects share nothing.
class EnumList {
public:
    /// Copies the text. The text that is exactly "range" has no room for
    /// bounds and throws std::out_of_range.
    explicit EnumList(const WideString& listText);
    ///@{
    /// A copy walks its own copy of the text, from where the original stands.
    EnumList(const EnumList& other);
    EnumList& operator=(const EnumList& other);
    ///@}

    /// Starts the walk on the first item; at its end when the text yields none.
    void first();
    /// Moves the walk to the next item; at its end after the last.
    void next();
    /// Whether the walk stands at its end (also before the first first()).
    bool atEnd() const { return walk_.atEnd(); }
    /// The item the walk stands on; its index is -1 at the end.
    const EnumEntry& current() const { return currentEntry_; }

    /// The number of items as ListWalk::count gives it (ListWalk.h).
    std::int32_t count() const { return walk_.count(); }

    ///@{
    /// Both walk from the first item and stop on the earliest match, leaving
    /// current() there; without a match the walk is left at its end.
    bool findValue(std::int32_t value);
    bool findIndex(std::int32_t index);
    ///@}

private:
    // current() as the walk stands; copying the label may throw std::bad_alloc.
    void takeCurrent();

    WideString listText_;     // the list text, never changed after construction
    ListWalk walk_;           // the walk over listText_
    EnumEntry currentEntry_;  // the item the walk stands on
};

/// Whether the value names an item of the list text. Throws std::out_of_range
/// for "range" alone (std::nothrow forms: ListWalk.h). Thread: any.
bool isValueInList(const WideString& listText, std::int32_t value);

/// The value when it names an item of the list text, otherwise the first
/// item's value, or 0 when the text yields no item. Throws as isValueInList.
/// Thread: any.
std::int32_t sanitiseListValue(const WideString& listText, std::int32_t value);

}  // namespace qk
