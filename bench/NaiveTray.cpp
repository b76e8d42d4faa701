// Yardstick for the whole-program benchmark: the straightforward Qt tray meter. Every tick it
// reads /proc/stat, draws and sets a new tray icon and tooltip, and repaints its whole chart.
//   naive_tray INTERVAL_MS [--show]

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <deque>

namespace {

// Keeps recent loads, newest at the back, and redraws all of them on each paint.
class Chart final : public QWidget {
public:
    void add(int load)
    {
        m_history.push_back(load);
        // Bounds the history at 400 samples, one pixel column each, enough for the 364-pixel width
        // set in main.
        while (m_history.size() > 400)
            m_history.pop_front();
        // Only schedules a repaint; the drawing happens later, from the event loop.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        int x = width() - 1;
        // Walks back from the newest sample at the right edge until samples or columns run out. At
        // height 67 a load of 50 gives a bar of 33 pixels starting at y 34.
        for (auto it = m_history.rbegin(); it != m_history.rend() && x >= 0; ++it, --x)
            painter.fillRect(x, height() - height() * *it / 100, 1, height() * *it / 100, Qt::red);
        painter.setPen(Qt::black);
        for (int i = 1; i <= 3; ++i)
            painter.drawLine(0, height() * i / 4, width(), height() * i / 4);
    }

private:
    std::deque<int> m_history;
};

// Busy share since the previous call, from the aggregate cpu line.
int readLoad()
{
    // Totals of the previous call. They start at zero, so the first result is the average since
    // boot.
    static long long lastBusy = 0, lastTotal = 0;
    QFile file(QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> f = file.readLine().simplified().split(' ');
    long long total = 0, idle = 0;
    // Field 0 is the "cpu" label. Stopping at 8 leaves out the guest times, which Linux already
    // counts within user and nice.
    for (int i = 1; i < f.size() && i <= 8; ++i) {
        total += f[i].toLongLong();
        // Fields 4 and 5 are idle and iowait; both count as not busy.
        if (i == 4 || i == 5)
            idle += f[i].toLongLong();
    }
    const long long busy = total - idle;
    const long long dt = total - lastTotal;
    // With 30 busy ticks out of 120 this gives 25; when no ticks have passed it gives 0 rather
    // than dividing by zero.
    const int load = dt > 0 ? int(100 * (busy - lastBusy) / dt) : 0;
    lastBusy = busy;
    lastTotal = total;
    return load;
}

QIcon gauge(int load)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(2, 2, 12, 12, Qt::darkGreen);
    // The lit part grows from the bottom: load 50 lights 6 of 12 rows, y 8 to 13. Loads below 9
    // light none.
    const int lit = 12 * load / 100;
    painter.fillRect(2, 14 - lit, 12, lit, Qt::green);
    return QIcon(pixmap);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int interval = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 500;
    const bool show = argc > 2 && QByteArray(argv[2]) == "--show";

    QSystemTrayIcon tray(gauge(0));
    tray.setToolTip(QStringLiteral("CPU Usage: 0 %"));
    tray.show();
    Chart chart;
    chart.resize(364, 67);
    if (show)
        chart.show();

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Read once per tick and shared by icon, texts and chart, because each call moves the
        // baseline for the next.
        const int load = readLoad();
        tray.setIcon(gauge(load));
        tray.setToolTip(QStringLiteral("CPU Usage: %1 %").arg(load));
        chart.setWindowTitle(QStringLiteral("CPU Usage: %1 %").arg(load));
        chart.add(load);
    });
    timer.start(interval);
    return app.exec();
}
