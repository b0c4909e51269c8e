#!/usr/bin/python3
"""A top panel for the tests: a dock window across the top of the screen
that reserves its height (a strut), as a desktop's panel with its tray and
clock does. The window manager then leaves that band out of the work area.

Arguments: the panel's height in pixels. Prints its window's id once it is
shown; the test reserves the band (sets the strut) with xprop.
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11, GLib, Gtk  # noqa: E402,F401

height = int(sys.argv[1])
window = Gtk.Window(title="top-panel")
window.set_type_hint(Gdk.WindowTypeHint.DOCK)
window.set_decorated(False)
width = Gdk.Screen.get_default().get_width()
window.set_default_size(width, height)
window.move(0, 0)


window.connect("destroy", Gtk.main_quit)
window.show_all()
GLib.idle_add(lambda: print(hex(window.get_window().get_xid()), flush=True) and False)
Gtk.main()
