#pragma once
// Each group of OS calls goes through one small interface. The program reaches the current
// backend through Backend<I>::get(). Nothing is installed by default: the program wires its
// real backends once at start-up, tests install fakes for a scope with ScopedBackend. A call
// through an interface with nothing installed ends the process with the interface's name, so
// a test that forgot a fake cannot reach the real machine unnoticed.
//
// Two interfaces may be absent, and only their callers ask installed() instead of get():
// IImageWindows (forms/ImageWindows.h), which TImage uses to draw on the display server,
// and IWindowCaptions (forms/WindowCaptions.h), which TForm uses to retitle a shown window.
// They are faster ways to the same pixels and titles, not reaches to the machine the
// program needs: with none, Qt paints the control and sets the title, which is what the
// widget tests check. The program installs them in RealBackends; their factories give
// ones that do nothing where the display is not X11.

#include <cstdio>
#include <cstdlib>

namespace platform {

// Prints which backend is missing and aborts (also under a death test).
[[noreturn]] inline void missingBackend(const char* where)
{
    std::fprintf(stderr, "quorvane: no backend installed: %s\n", where);
    std::fflush(stderr);
    std::abort();
}

template <class Interface> class Backend {
public:
    static Interface& get()
    {
        if (!s_current)
            missingBackend(__PRETTY_FUNCTION__); // names the interface
        return *s_current;
    }
    static Interface* installed() { return s_current; }
    static void install(Interface* backend) { s_current = backend; }

private:
    static inline Interface* s_current = nullptr;
};

template <class Interface> class ScopedBackend {
public:
    explicit ScopedBackend(Interface& backend) : m_previous(Backend<Interface>::installed())
    {
        Backend<Interface>::install(&backend);
    }
    ~ScopedBackend() { Backend<Interface>::install(m_previous); }
    ScopedBackend(const ScopedBackend&) = delete;
    ScopedBackend& operator=(const ScopedBackend&) = delete;

private:
    Interface* m_previous;
};

} // namespace platform
