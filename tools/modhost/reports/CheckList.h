#pragma once

#include <ostream>

// How validate --list shows the registered checks.
enum class CheckListFormat {
    Text,      // a line each: the name, and what it checks
    Json,      // an array: name, description, failureMeans and fix of each
    Markdown,  // a section each, with what a failure means and how to fix it
};

// Writes every registered check, in the order they run.
void writeCheckList(std::ostream& out, CheckListFormat format);
