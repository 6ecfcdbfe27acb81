"""A python-dbusmock template: the StatusNotifierWatcher of a desktop's panel (KDE's, or GNOME
with the AppIndicator extension), with a host registered, keeping the items that register.

    python3 -m dbusmock --session --template status_notifier_watcher.py -l LOG
"""
import dbus

BUS_NAME = "org.kde.StatusNotifierWatcher"
MAIN_OBJ = "/StatusNotifierWatcher"
MAIN_IFACE = "org.kde.StatusNotifierWatcher"
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {
        "IsStatusNotifierHostRegistered": dbus.Boolean(True),
        "ProtocolVersion": dbus.Int32(0),
        "RegisteredStatusNotifierItems": dbus.Array([], signature="s"),
    })
    mock.AddMethods(MAIN_IFACE, [
        ("RegisterStatusNotifierItem", "s", "",
         "items = self.Get('org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems')\n"
         "self.Set('org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems',"
         " dbus.Array(list(items) + [args[0]], signature='s'))\n"
         "self.EmitSignal('org.kde.StatusNotifierWatcher', 'StatusNotifierItemRegistered',"
         " 's', [args[0]])"),
        ("RegisterStatusNotifierHost", "s", "", ""),
    ])
