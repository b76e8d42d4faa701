// floor_meter [INTERVAL_MS] [--gauge]: the raw-xcb floor of a shown chart meter, sampling
// every INTERVAL_MS (default 100) until its window is closed or it is killed; with --gauge
// also its gauge in the XEmbed tray.

#include "FloorMeter.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const long interval = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100;
    const bool gauge = argc > 2 && std::strcmp(argv[2], "--gauge") == 0;
    if (interval <= 0 || (argc > 2 && !gauge) || argc > 3) {
        std::fprintf(stderr, "usage: floor_meter [INTERVAL_MS] [--gauge]\n");
        return 2;
    }
    floor_meter::FloorMeter meter(gauge);
    if (!meter.ok()) {
        std::fprintf(stderr, "floor_meter: no 24-bit X display%s\n",
                     gauge ? ", or no XEmbed tray" : "");
        return 1;
    }
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    itimerspec spec {};
    spec.it_interval.tv_sec = interval / 1000;
    spec.it_interval.tv_nsec = (interval % 1000) * 1000000;
    spec.it_value = spec.it_interval;
    timerfd_settime(timer, 0, &spec, nullptr);
    // The span shown in the title, as a chart of this width at this interval covers.
    const int span = static_cast<int>(floor_meter::FloorMeter::kWidth * interval / 1000);

    pollfd fds[] = {{xcb_get_file_descriptor(meter.connection()), POLLIN, 0}, {timer, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & POLLIN) {
            std::uint64_t expirations = 0;
            if (read(timer, &expirations, sizeof expirations) == sizeof expirations)
                meter.tick(span);
        }
        if (!meter.dispatch((fds[0].revents & POLLIN) != 0))
            return 0;
    }
}
