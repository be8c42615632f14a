// The C library's memory and string functions that compiled C++ code calls
// by itself (copies and clearing of objects, std::string_view::find, the
// length of a C string), defined in a DLL of the small runtime so that it
// imports nothing from the C library but malloc, free and abort. Compiled
// without the compiler's own knowledge of these functions (-ffreestanding
// -fno-tree-loop-distribute-patterns: host_interface/CMakeLists.txt), so
// that their loops are not turned back into calls to themselves.
#include <cstddef>

extern "C" {

void* memcpy(void* to, const void* from, std::size_t size) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    for (std::size_t i = 0; i < size; ++i) out[i] = in[i];
    return to;
}

void* memmove(void* to, const void* from, std::size_t size) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    if (out < in) {
        for (std::size_t i = 0; i < size; ++i) out[i] = in[i];
    } else {
        for (std::size_t i = size; i > 0; --i) out[i - 1] = in[i - 1];
    }
    return to;
}

void* memset(void* to, int value, std::size_t size) {
    auto* out = static_cast<unsigned char*>(to);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>(value);
    return to;
}

int memcmp(const void* left, const void* right, std::size_t size) {
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

void* memchr(const void* block, int value, std::size_t size) {
    const auto* at = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i) {
        if (at[i] == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(at + i);
    }
    return nullptr;
}

std::size_t strlen(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

}  // extern "C"
