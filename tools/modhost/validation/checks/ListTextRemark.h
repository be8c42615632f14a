#pragma once

#include <string>
#include <vector>

#include "validation/ValidationCheck.h"

// One thing wrong with a list text, or suspicious about it.
struct ListTextRemark {
    CheckStatus status;  // Failed: the interface gives it no sound reading; Warning: it reads
                         // otherwise than its shape suggests
    std::string text;    // what follows 'list text "..."' in the report: "has no item"
};

// What is wrong with the list text, read as the layer's EnumList reads it.
// Failed: "range" alone, a range without a comma between its bounds or with
// no item, a plain list without items, with an empty label, a comma at the
// end, an item's value after "=" that is not a whole decimal number ("A=x",
// "A=1x", "A=", "A=-"), or two items of one value or label. Warning: a range text that is not
// exactly "range", one separator, an integer, a comma and an integer; a plain
// text that looks like a range in other letter case or after spaces; labels
// that are all numbers but not their items' values.
std::vector<ListTextRemark> listTextRemarks(const std::string& listText);
