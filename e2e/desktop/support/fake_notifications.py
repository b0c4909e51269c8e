#!/usr/bin/python3
"""A stand-in for the desktop's notification service, for the tests.

Owns org.freedesktop.Notifications on the session bus, answers Notify like a
real service, and writes each call as one JSON line to the file given as the
first argument. A test asks it to act as if the user pressed a button
through its own method, org.quorvelle.Test.InvokeAction(id, action key): the
ActionInvoked signal must come from the service that owns the name.
"""
import json
import sys

from gi.repository import Gio, GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
  <interface name="org.quorvelle.Test">
    <method name="InvokeAction">
      <arg type="u" direction="in"/><arg type="s" direction="in"/>
    </method>
  </interface>
</node>
"""

record_path = sys.argv[1]
next_id = [1]


def record(entry):
    with open(record_path, "a", encoding="utf-8") as out:
        out.write(json.dumps(entry) + "\n")


def on_call(connection, sender, path, interface, method, params, invocation):
    args = params.unpack()
    if method == "Notify":
        app_name, replaces, icon, summary, body, actions, hints, timeout = args
        number = replaces or next_id[0]
        if not replaces:
            next_id[0] += 1
        record({"method": "Notify", "id": number, "appName": app_name, "replacesId": replaces,
                "icon": icon, "summary": summary, "body": body, "actions": actions,
                "hints": {key: str(value) for key, value in hints.items()}})
        invocation.return_value(GLib.Variant("(u)", (number,)))
    elif method == "CloseNotification":
        record({"method": "CloseNotification", "id": args[0]})
        invocation.return_value(None)
    elif method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body", "icon-static"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("fake", "quorvelle-tests", "1", "1.2")))
    elif method == "InvokeAction":
        connection.emit_signal(None, PATH, NAME, "ActionInvoked", GLib.Variant("(us)", args))
        invocation.return_value(None)


def on_bus(connection, name):
    info = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    for interface in info.interfaces:
        connection.register_object(PATH, interface, on_call, None, None)


def on_name(connection, name):
    record({"method": "ready"})


def on_lost(connection, name):
    sys.exit("fake notification service: could not own " + NAME)


Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
GLib.MainLoop().run()
