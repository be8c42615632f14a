// The C++ runtime pieces of a Windows plug-in built without exceptions
// (qk_add_plugin(... RUNTIME NO_EXCEPTIONS)). Such a plug-in carries its own
// static copy of the C++ library, and a few of that library's objects would
// bring the whole exception runtime back with them: its unwinder, a
// thread-local slot taken at every load and never given back, and an
// emergency exception pool left on the heap at every unload.
//
// - The library's std::__throw_* helpers, which the string and container
//   code calls on failure, all live in one object that raises the standard
//   exceptions. Every one of them is defined here, so that object is never
//   linked (defining only some would clash with it): with no exceptions, a
//   failure that would have raised one ends the process, as an exception that
//   left the plug-in into the host's frames would.
// - The library's operator new raises std::bad_alloc itself, and its nothrow
//   form calls the throwing one and catches that. The forms here ask the C
//   heap directly: the nothrow ones answer null, so `new (std::nothrow)`
//   keeps its meaning without an exception; the others end the process when
//   memory runs out. (No new-handler is consulted: these plug-ins set none.)
// - The default terminate handler prints the exception's type with the
//   demangler and printf; here it aborts at once.
#include <cstdlib>
#include <new>

namespace {

[[noreturn]] void endProcess() {
    std::abort();
}

// operator new may not answer the same address twice for live blocks, so a
// request for nothing still takes a byte. One copy, which each form below
// calls (the nothrow ones jump to it), rather than one in each.
[[gnu::noinline]] void* allocateOrNull(std::size_t size) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace __gnu_cxx {
void __verbose_terminate_handler() {
    endProcess();
}
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_alloc() {
    endProcess();
}
void __throw_bad_array_new_length() {
    endProcess();
}
void __throw_bad_cast() {
    endProcess();
}
void __throw_bad_exception() {
    endProcess();
}
void __throw_bad_typeid() {
    endProcess();
}
void __throw_domain_error(const char*) {
    endProcess();
}
void __throw_invalid_argument(const char*) {
    endProcess();
}
void __throw_length_error(const char*) {
    endProcess();
}
void __throw_logic_error(const char*) {
    endProcess();
}
void __throw_out_of_range(const char*) {
    endProcess();
}
void __throw_out_of_range_fmt(const char*, ...) {
    endProcess();
}
void __throw_overflow_error(const char*) {
    endProcess();
}
void __throw_range_error(const char*) {
    endProcess();
}
void __throw_runtime_error(const char*) {
    endProcess();
}
void __throw_underflow_error(const char*) {
    endProcess();
}
}  // namespace std

void* operator new(std::size_t size) {
    void* block = allocateOrNull(size);
    if (block == nullptr) endProcess();
    return block;
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}

// The deleting forms and std::nothrow, so that nothing of the library's
// allocation objects is linked: a block goes back to the C heap it came from.
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

const std::nothrow_t std::nothrow{};
