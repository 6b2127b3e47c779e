// PELTOVAR_ASSERT: internal invariants checked in every build; a broken one is named, then abort.
#pragma once

namespace peltovar {

// Writes "PELTOVAR: broken invariant: <what> (<file>:<line>)" to standard
// error and aborts. Never returns. Subtle: it is not constexpr, so an
// assertion that fails while a constant is evaluated (a built-in format
// decoded when the program is built) makes that constant a compile error.
[[noreturn]] void invariantBroken(const char* what, const char* file, int line);

}  // namespace peltovar

// Checks `condition`, in release builds too; `what` says in words what must
// hold ("a program's bytes end with its last instruction").
#define PELTOVAR_ASSERT(condition, what) \
    ((condition) ? static_cast<void>(0) : ::peltovar::invariantBroken((what), __FILE__, __LINE__))
