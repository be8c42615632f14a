// The walk over a pin table's 8-bit list texts, and its std::nothrow free
// functions: apart from the wide walk, so that a plug-in that reads only its
// pin table's texts links nothing of that (ListWalkDefinitions.h).
#include <qk/ListWalk.h>

#include "ListWalkDefinitions.h"

namespace qk {

template class BasicListWalk<char>;

std::optional<bool> isValueInList(std::nothrow_t, std::string_view listText,
                                  std::int32_t value) noexcept {
    return list_walk_detail::findInList(listText, value);
}

std::optional<std::int32_t> sanitiseListValue(std::nothrow_t, std::string_view listText,
                                              std::int32_t value) noexcept {
    return list_walk_detail::sanitiseInList(listText, value);
}

}  // namespace qk
