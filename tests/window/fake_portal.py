#!/usr/bin/python3
"""A stand-in for the desktop portal's file chooser on the test's own session bus: it owns
org.freedesktop.portal.Desktop, answers each OpenFile at once with the next ANSWER (a path, sent
as a file: URI through the Request's Response signal; an empty one: the reader cancelled) and
writes each call's title, parent window and options to RECORD.

    fake_portal.py RECORD ANSWER...
"""
import sys
import urllib.parse

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

record, answers = sys.argv[1], sys.argv[2:]
DESKTOP = "/org/freedesktop/portal/desktop"


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, code, results):
        pass


class Portal(dbus.service.Object):
    @dbus.service.method("org.freedesktop.portal.FileChooser", in_signature="ssa{sv}",
                         out_signature="o", sender_keyword="sender")
    def OpenFile(self, parent, title, options, sender):
        path = "%s/request/%s/%s" % (DESKTOP, sender[1:].replace(".", "_"),
                                     options["handle_token"])
        request = Request(bus, path)
        with open(record, "a") as out:
            out.write("OpenFile title=%s parent=%s directory=%s filters=%d\n" % (
                title, parent.split(":")[0], bool(options.get("directory", False)),
                len(options.get("filters", []))))
        answer = answers.pop(0)

        def respond():
            if answer:
                uri = "file://" + urllib.parse.quote(answer)
                request.Response(dbus.UInt32(0), {"uris": dbus.Array([uri], signature="s")})
            else:
                request.Response(dbus.UInt32(1), dbus.Dictionary({}, signature="sv"))
            return False

        GLib.idle_add(respond)
        return dbus.ObjectPath(path)

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss",
                         out_signature="v")
    def Get(self, interface, name):
        return dbus.UInt32(3, variant_level=1)


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
Portal(bus, DESKTOP)
name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
GLib.MainLoop().run()
