/// \file
/// A DSP module's member routine as a RoutineRef.
#pragma once

#include <type_traits>

#include <qk/ExceptionBarrier.h>
#include <qk/SEModule_base.h>
#include <qk/binary/RoutineRef.h>

namespace qk {

/// \file
/// Turns a member routine of a module class, `void Module::routine()`, into a
/// RoutineRef for setProcessRoutine and scheduleRoutine:
///
///     setProcessRoutine(memberRoutine<&Module::process>());
///
/// The reference names a cdecl function generated for that one member, which
/// takes the object the host or the event hands it and runs the member on it.
/// The object must be of the member's class: use the reference only on
/// instances of that class. The routine runs on the thread of the host's call
/// that runs it (the process entry, or the event entry for a scheduled one);
/// an exception it throws stops there, reported (ExceptionBarrier.h).

namespace detail {

template <class Member>
struct MemberClass;

template <class Class>
struct MemberClass<void (Class::*)()> {
    using Type = Class;
};

template <class Class>
struct MemberClass<void (Class::*)() noexcept> {
    using Type = Class;
};

template <auto Member>
using ClassOf = typename MemberClass<decltype(Member)>::Type;

// The code the RoutineRef names: a plain cdecl function of the object. The
// host runs it, so nothing the member throws leaves it (ExceptionBarrier.h).
template <auto Member>
void QK_CDECL callMember(DspObject* object) {
    // static_cast adjusts the address when the class has further bases.
    runStoppingExceptions([object] {
        (static_cast<ClassOf<Member>*>(SEModule_base::fromObject(object))->*Member)();
    });
}

}  // namespace detail

/// The RoutineRef of `Member`, a `void ()` member of a class derived from
/// SEModule_base (see MemberRoutine.h). Thread: any; it only computes.
template <auto Member>
constexpr RoutineRef memberRoutine() {
    static_assert(std::is_base_of_v<SEModule_base, detail::ClassOf<Member>>,
                  "a routine is a member of a DSP module class");
    return RoutineRef{&detail::callMember<Member>, 0, {0, 0}};
}

}  // namespace qk
