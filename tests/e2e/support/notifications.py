#!/usr/bin/python3
"""The desktop's notification service in a test: python3-dbusmock's
notification daemon on the test's session bus, read and driven through the
mock's own interface.

  notifications.py calls              the Notify and CloseNotification calls so far, as JSON
  notifications.py invoke ID ACTION   the person chose ACTION of notification ID; the
                                      service then closes it, as servers do with a
                                      notification that is not resident
"""
import json
import sys

import dbus

NAME = 'org.freedesktop.Notifications'
PATH = '/org/freedesktop/Notifications'


def plain(value):
    if isinstance(value, (dbus.Array, list)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.String, str)):
        return str(value)
    if isinstance(value, (dbus.Boolean, bool)):
        return bool(value)
    if isinstance(value, (int, float)):
        return value
    return str(value)


def main(argv):
    mock = dbus.Interface(dbus.SessionBus().get_object(NAME, PATH), 'org.freedesktop.DBus.Mock')
    if argv[1] == 'calls':
        calls = [{'method': str(method), 'args': plain(list(args))}
                 for _, method, args in mock.GetCalls() if str(method) in ('Notify', 'CloseNotification')]
        print(json.dumps(calls))
    elif argv[1] == 'invoke':
        notification = dbus.UInt32(int(argv[2]))
        mock.EmitSignal(NAME, 'ActionInvoked', 'us', [notification, argv[3]])
        # Reason 2: dismissed by the person.
        mock.EmitSignal(NAME, 'NotificationClosed', 'uu', [notification, dbus.UInt32(2)])
    else:
        sys.exit(f'unknown command {argv[1]}')


if __name__ == '__main__':
    main(sys.argv)
