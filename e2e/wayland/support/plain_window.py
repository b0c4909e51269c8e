#!/usr/bin/env python3
"""An ordinary window of one loud colour, to lie beneath or over Quorvelle.

Usage: plain_window.py APP_ID COLOUR [fullscreen] [translucent]
(COLOUR: a CSS colour; translucent: with an alpha channel, as a terminal
that lets the desktop show through, and COLOUR at half alpha)
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

app_id, colour = sys.argv[1], sys.argv[2]
GLib.set_prgname(app_id)
window = Gtk.Window(title=app_id)
window.set_default_size(1024, 768)
if "translucent" in sys.argv[3:]:
    window.set_visual(window.get_screen().get_rgba_visual())
    colour = f"alpha({colour}, 0.5)"
style = Gtk.CssProvider()
style.load_from_data(f"window {{ background: {colour}; }}".encode())
Gtk.StyleContext.add_provider_for_screen(
    window.get_screen(), style, Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION
)
window.connect("destroy", Gtk.main_quit)
if "fullscreen" in sys.argv[3:]:
    window.fullscreen()
window.show_all()
Gtk.main()
