#pragma once
// Waiting in a test for what the event loop brings: D-Bus replies, timers, clipboard owners.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// Runs the event loop for ms milliseconds, or until done() holds; whether it holds.
inline bool runUntil(
    int ms, const std::function<bool()>& done = [] { return false; })
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}
