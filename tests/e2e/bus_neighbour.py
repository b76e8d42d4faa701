#!/usr/bin/env python3
"""Another client on the session bus, calling the program's StatusNotifierItem (at bus name
BUS) and its exported menu as a hostile neighbour may. Prints one line per command:
"reply ..." or "error NAME"; a call that gets no answer within 5 s prints "error" with
org.freedesktop.DBus.Error.NoReply.

  bus_neighbour.py BUS group-properties COUNT ID   GetGroupProperties of COUNT copies of ID
  bus_neighbour.py BUS get-property ID NAME
  bus_neighbour.py BUS context-menu COUNT          COUNT ContextMenu calls, one after another
  bus_neighbour.py BUS clicks COUNT LABEL          one EventGroup of COUNT "clicked" events
                                                   for the item labelled LABEL
"""
import sys

import dbus

MENU = "com.canonical.dbusmenu"
ITEM = "org.kde.StatusNotifierItem"


def main():
    name, command, *args = sys.argv[1:]
    bus = dbus.SessionBus()
    item = bus.get_object(name, "/StatusNotifierItem", introspect=False)
    menu_path = item.Get(ITEM, "Menu", dbus_interface="org.freedesktop.DBus.Properties", timeout=5)
    menu = dbus.Interface(bus.get_object(name, menu_path, introspect=False), MENU)
    try:
        if command == "group-properties":
            count, item_id = int(args[0]), int(args[1])
            reply = menu.GetGroupProperties(dbus.Array([item_id] * count, signature="i"),
                                            dbus.Array([], signature="s"), timeout=5)
            print(f"reply {len(reply)} items")
        elif command == "get-property":
            value = menu.GetProperty(dbus.Int32(int(args[0])), args[1], timeout=5)
            print(f"reply {value}")
        elif command == "context-menu":
            sni = dbus.Interface(item, ITEM)
            for _ in range(int(args[0])):
                sni.ContextMenu(dbus.Int32(0), dbus.Int32(0), timeout=5)
            print(f"reply {args[0]} calls")
        elif command == "clicks":
            count, label = int(args[0]), args[1]
            _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"), timeout=5)
            ids = [int(child[0]) for child in layout[2] if child[1].get("label") == label]
            if len(ids) != 1:
                print(f"error no item labelled {label}")
                return 1
            event = dbus.Struct((dbus.Int32(ids[0]), "clicked", dbus.String("", variant_level=1),
                                 dbus.UInt32(0)), signature="isvu")
            reply = menu.EventGroup(dbus.Array([event] * count, signature="(isvu)"), timeout=5)
            print(f"reply {len(reply)} unknown")
        else:
            print(f"error unknown command {command}")
            return 2
    except dbus.exceptions.DBusException as error:
        print(f"error {error.get_dbus_name()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
