#include "EndSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform {

namespace {

constexpr std::array kSignals {SIGTERM, SIGINT, SIGHUP};

// The write end for the handler; one EndSignals at a time.
volatile sig_atomic_t g_writeEnd = -1;

void onSignal(int signal)
{
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds an end request: nothing is lost by dropping this one.
    (void)!::write(g_writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

struct EndSignals::Previous {
    std::array<struct sigaction, kSignals.size()> actions {};
    std::array<bool, kSignals.size()> replaced {};
};

EndSignals::EndSignals(std::function<void(int signal)> ended)
    : m_ended(std::move(ended)), m_previous(std::make_unique<Previous>())
{
    if (g_writeEnd >= 0 || ::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_writeEnd = m_pipe[1];
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { readPipe(); });
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onSignal;
        ::sigemptyset(&action.sa_mask);
        // The rest of the program need not retry its reads and writes.
        action.sa_flags = SA_RESTART;
        m_previous->replaced[i] = ::sigaction(kSignals[i], &action, &m_previous->actions[i]) == 0;
    }
}

EndSignals::~EndSignals()
{
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (m_previous->replaced[i])
            ::sigaction(kSignals[i], &m_previous->actions[i], nullptr);
    m_notifier.reset();
    if (m_pipe[0] < 0)
        return;
    g_writeEnd = -1;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

bool EndSignals::handles(int signal) const
{
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (kSignals[i] == signal)
            return m_previous->replaced[i];
    return false;
}

void EndSignals::readPipe()
{
    unsigned char bytes[16];
    const ssize_t count = ::read(m_pipe[0], bytes, sizeof bytes);
    // Several at once end the program once.
    if (count > 0)
        m_ended(bytes[0]);
}

} // namespace platform
