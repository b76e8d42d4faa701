#pragma once
// Each group of OS calls goes through one small interface. The program reaches the current
// backend through Backend<I>::get(); main() installs the real ones, tests swap in fakes for a
// scope with ScopedBackend. An interface names its fallback (what a machine without that
// facility does) as `static I& fallback()`.

namespace platform {

template <class Interface> class Backend {
public:
    static Interface& get() { return s_current ? *s_current : Interface::fallback(); }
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
