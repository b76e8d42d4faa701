/*
 * Runs a handler from a Qt timer: the constructor and both setters end in update(), which stops
 * the timer and restarts it if it should run.
 */
#include "Timer.h"

#include "platform/base/Dispatch.h"

namespace platform {

TTimer::TTimer(TComponent* owner) : TComponent(owner)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        if (OnTimer)
            dispatch([this] { OnTimer(this); });
    });
    update();
}

void TTimer::SetInterval(unsigned interval)
{
    if (interval == m_interval)
        return;
    m_interval = interval;
    update();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
}

void TTimer::update()
{
    m_timer.stop();
    // A zero-interval QTimer would fire on every event loop pass.
    if (m_enabled && m_interval > 0)
        m_timer.start(static_cast<int>(m_interval));
}

} // namespace platform
