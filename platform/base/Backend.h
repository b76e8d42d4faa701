#pragma once
// Each group of OS calls goes through one small interface. The program reaches the current
// backend through Backend<I>::get(). Nothing is installed by default: the program wires its
// real backends once at start-up, tests install fakes for a scope with ScopedBackend. A call
// through an interface with nothing installed ends the process with the interface's name, so
// a test that forgot a fake cannot reach the real machine unnoticed.
//
// One interface may be absent, and only its caller asks installed() instead of get():
// IImageWindows (forms/ImageWindows.h), which TImage uses to draw on the display server.
// It is a faster way to the same pixels, not a reach to the machine the program needs:
// with none, Qt paints the control, which is what the widget tests check pixel by pixel.
// The program installs it in RealBackends; its factory gives one that is never available
// where the display is not X11.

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
