/*
 * Walks a wide list text for EnumList and keeps the current item's index, value and label in
 * currentEntry_. Each object owns its own copy of the text, and its walk reads that copy. The walk
 * is moved first, and only then is the entry refreshed from it. The list text "range" alone is
 * refused here, as it is in the free functions.
 */
#include <cstdlib>
#include <stdexcept>

#include <qk/EnumList.h>

namespace qk {

namespace {

// "range" alone: std::out_of_range, or, built without exceptions, the end of
// the process, as for every failure of this face there.
[[noreturn]] void refuseRangeWithoutBounds() {
#if __cpp_exceptions
    throw std::out_of_range("EnumList: the list text \"range\" has no room for bounds");
#else
    std::abort();
#endif
}

ListWalk walkOrRefuse(std::u16string_view listText) {
    std::optional<ListWalk> walk = ListWalk::over(listText);
    if (!walk) refuseRangeWithoutBounds();
    return *walk;
}

}  // namespace

// The walk is built over the member copy rather than the argument, so it stays valid however
// briefly the argument lives.
EnumList::EnumList(const WideString& listText)
    : listText_(listText), walk_(walkOrRefuse(listText_)) {}

EnumList::EnumList(const EnumList& other)
    : listText_(other.listText_), walk_(other.walk_), currentEntry_(other.currentEntry_) {
    // The copied walk still points into other's text, and retarget moves it onto this object's own
    // copy.
    walk_.retarget(listText_);
}

EnumList& EnumList::operator=(const EnumList& other) {
    if (this == &other) return *this;
    listText_ = other.listText_;
    walk_ = other.walk_;
    walk_.retarget(listText_);
    currentEntry_ = other.currentEntry_;
    return *this;
}

void EnumList::first() {
    walk_.first();
    takeCurrent();
}

void EnumList::next() {
    walk_.next();
    takeCurrent();
}

bool EnumList::findValue(std::int32_t value) {
    const bool found = walk_.findValue(value);
    takeCurrent();
    return found;
}

bool EnumList::findIndex(std::int32_t index) {
    const bool found = walk_.findIndex(index);
    takeCurrent();
    return found;
}

void EnumList::takeCurrent() {
    currentEntry_.index = walk_.index();
    currentEntry_.value = walk_.value();
    // The label may point into the walk's own number buffer, so a copy keeps the entry valid after
    // the walk moves on.
    currentEntry_.text.assign(walk_.text());
}

bool isValueInList(const WideString& listText, std::int32_t value) {
    return walkOrRefuse(listText).findValue(value);
}

// The nothrow form answers empty only for "range" alone; otherwise it gives value when listed, or
// else the first item's value.
std::int32_t sanitiseListValue(const WideString& listText, std::int32_t value) {
    const std::optional<std::int32_t> sanitised = sanitiseListValue(std::nothrow, listText, value);
    if (!sanitised) refuseRangeWithoutBounds();
    return *sanitised;
}

}  // namespace qk
