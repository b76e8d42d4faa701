#pragma once
// The signals that ask a program to end: SIGTERM (a session manager, kill), SIGINT (Ctrl+C)
// and SIGHUP (the terminal closed). Each is handed to the event loop, which calls ended with
// its number: the handler itself only writes one byte to a pipe (nothing else is safe in a
// signal handler) and a socket notifier reads it there.

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

class EndSignals final {
public:
    // Handles the three signals from now on, except one that is ignored now: a program
    // started by nohup, or in the background of a script, keeps ignoring it. One at a time.
    explicit EndSignals(std::function<void(int signal)> ended);
    // The signals' earlier handling comes back.
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Whether the signal is handled here.
    bool handles(int signal) const;

private:
    void readPipe();

    std::function<void(int)> m_ended;
    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct Previous;
    std::unique_ptr<Previous> m_previous;
};

} // namespace platform
