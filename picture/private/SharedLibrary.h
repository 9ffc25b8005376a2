// SharedLibrary.h — a format's library opened with dlopen when the first picture of that format
// comes, so that a run without one never loads it; a missing library is named with its package.
#pragma once

#include <string>

// An open library, kept open for the rest of the run.
struct SharedLibrary {
    void* handle = nullptr;
    const char* soname = "";
};

// Opens `soname` (once: later calls give the same handle); false with `error` saying that
// `format` pictures need the Debian package `package`, and dlopen's reason.
bool OpenSharedLibrary(const char* soname, const char* package, const char* format,
                       SharedLibrary& library, std::string& error);

// The address of `name` in the library; nullptr with `error` naming the symbol when it lacks it.
void* FindSharedSymbol(const SharedLibrary& library, const char* name, std::string& error);

// Sets `function` to the library's `name` of the same type; false with `error` when it is missing.
template <typename Function>
bool BindSharedFunction(const SharedLibrary& library, const char* name, Function*& function,
                        std::string& error) {
    void* address = FindSharedSymbol(library, name, error);
    function = reinterpret_cast<Function*>(address);
    return address != nullptr;
}
