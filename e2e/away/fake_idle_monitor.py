#!/usr/bin/python3
"""A stand-in for GNOME's idle monitor (org.gnome.Mutter.IdleMonitor), for the tests.

Owns the name on the session bus and answers like the real one: AddIdleWatch
and AddUserActiveWatch hand out watch ids, GetIdletime says how long there
has been no input. A test plays the user through its own method,
org.quorvelle.Test.SetIdle(milliseconds): a value at or past an idle watch's
interval fires that watch; 0 (input) fires the user-active watches, once.
The first argument is a file that gets a line "ready" once the name is owned.
"""
import sys

from gi.repository import Gio, GLib

NAME = "org.gnome.Mutter.IdleMonitor"
PATH = "/org/gnome/Mutter/IdleMonitor/Core"
INTERFACE = """
<node>
  <interface name="org.gnome.Mutter.IdleMonitor">
    <method name="GetIdletime"><arg type="t" direction="out"/></method>
    <method name="AddIdleWatch">
      <arg type="t" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="AddUserActiveWatch"><arg type="u" direction="out"/></method>
    <method name="RemoveWatch"><arg type="u" direction="in"/></method>
    <signal name="WatchFired"><arg type="u"/></signal>
  </interface>
  <interface name="org.quorvelle.Test">
    <method name="SetIdle"><arg type="t" direction="in"/></method>
  </interface>
</node>
"""

idle_ms = [0]
idle_watches = {}
active_watches = set()
next_id = [1]


def fire(connection, watch):
    connection.emit_signal(None, PATH, NAME, "WatchFired", GLib.Variant("(u)", (watch,)))


def on_call(connection, sender, path, interface, method, params, invocation):
    args = params.unpack()
    if method == "GetIdletime":
        invocation.return_value(GLib.Variant("(t)", (idle_ms[0],)))
    elif method in ("AddIdleWatch", "AddUserActiveWatch"):
        watch = next_id[0]
        next_id[0] += 1
        if method == "AddIdleWatch":
            idle_watches[watch] = args[0]
        else:
            active_watches.add(watch)
        invocation.return_value(GLib.Variant("(u)", (watch,)))
    elif method == "RemoveWatch":
        idle_watches.pop(args[0], None)
        active_watches.discard(args[0])
        invocation.return_value(None)
    elif method == "SetIdle":
        before = idle_ms[0]
        idle_ms[0] = args[0]
        invocation.return_value(None)
        if args[0] == 0 and before > 0:
            for watch in sorted(active_watches):
                fire(connection, watch)
            active_watches.clear()
        for watch, interval in idle_watches.items():
            if before < interval <= args[0]:
                fire(connection, watch)


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    for interface in info.interfaces:
        connection.register_object(PATH, interface, on_call, None, None)


def on_name(connection, name):
    with open(sys.argv[1], "a", encoding="utf-8") as out:
        out.write("ready\n")


def on_lost(connection, name):
    sys.exit("fake idle monitor: could not own " + NAME)


Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
GLib.MainLoop().run()
