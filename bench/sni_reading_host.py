#!/usr/bin/env python3
"""A StatusNotifierItem host that reads what a real one reads after an item's signals.

    sni_reading_host.py gnome|plasma

Runs beside a watcher on the session bus. For every NewIcon / NewToolTip / NewTitle /
NewStatus of any item it reads the item's properties back, as the desktops do:
  gnome:  one Get per property the signal names (the AppIndicator extension's way);
  plasma: one GetAll of the whole interface, the signals of 10 ms gathered into one read.
Prints one line per signal and per read ("signal NAME", "read N properties"), flushed.
"""
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

ITEM = "org.kde.StatusNotifierItem"
PROPS = "org.freedesktop.DBus.Properties"
# What the AppIndicator extension reads back after each signal.
GNOME_READS = {
    "NewIcon": ["IconName", "IconPixmap", "IconThemePath", "IconAccessibleDesc"],
    "NewToolTip": ["ToolTip"],
    "NewTitle": ["Title"],
    "NewStatus": ["Status"],
}


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "gnome"
    if mode not in ("gnome", "plasma"):
        print(__doc__, file=sys.stderr)
        return 2
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    pending = {}

    def say(line):
        print(line, flush=True)

    def failed(error):
        say("read failed: %s" % error)

    def read_all(sender, path):
        pending.pop((sender, path), None)
        bus.get_object(sender, path, introspect=False).GetAll(
            ITEM, dbus_interface=PROPS,
            reply_handler=lambda props: say("read %d properties" % len(props)),
            error_handler=failed)
        return False

    def on_signal(*_args, member=None, sender=None, path=None):
        say("signal %s" % member)
        if mode == "plasma":
            if (sender, path) not in pending:
                pending[(sender, path)] = GLib.timeout_add(10, read_all, sender, path)
            return
        item = bus.get_object(sender, path, introspect=False)
        for name in GNOME_READS.get(member, []):
            item.Get(ITEM, name, dbus_interface=PROPS,
                     reply_handler=lambda _v: say("read 1 properties"), error_handler=failed)

    bus.add_signal_receiver(on_signal, dbus_interface=ITEM, member_keyword="member",
                            sender_keyword="sender", path_keyword="path")
    say("ready")
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
