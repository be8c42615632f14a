// The walk over the host's wide list texts, and its std::nothrow free functions.
#include <qk/ListWalk.h>

#include "ListWalkDefinitions.h"

namespace qk {

template class BasicListWalk<char16_t>;

std::optional<bool> isValueInList(std::nothrow_t, std::u16string_view listText,
                                  std::int32_t value) noexcept {
    return list_walk_detail::findInList(listText, value);
}

std::optional<std::int32_t> sanitiseListValue(std::nothrow_t, std::u16string_view listText,
                                              std::int32_t value) noexcept {
    return list_walk_detail::sanitiseInList(listText, value);
}

}  // namespace qk
