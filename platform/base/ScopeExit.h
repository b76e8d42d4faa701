#pragma once
// Runs an action when the scope ends, also on the way out of an exception: state that a
// handler sets for its own run is put back whatever way the handler ends.

#include <utility>

namespace platform {

template <class Action> class [[nodiscard]] ScopeExit final {
public:
    explicit ScopeExit(Action action) : m_action(std::move(action)) {}
    ~ScopeExit() { m_action(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action m_action;
};

} // namespace platform
