#pragma once
// TTimer: a repeating timer whose handler runs through the error report. Changing the
// interval restarts it; setting the interval it already has changes nothing.

#include "Forms.h"

#include <QObject>
#include <QTimer>

namespace platform {

class TTimer final : public QObject, public TComponent {
public:
    explicit TTimer(TComponent* owner = nullptr);

    unsigned Interval() const { return m_interval; }
    void SetInterval(unsigned interval);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool Running() const { return m_timer.isActive(); }
    // Milliseconds until the next tick, -1 when stopped.
    int RemainingTime() const { return m_timer.remainingTime(); }

    TNotifyEvent OnTimer;

private:
    void update();

    QTimer m_timer;
    unsigned m_interval = 1000;
    bool m_enabled = true;
};

} // namespace platform
