#!/usr/bin/python3
"""shape.py WINDOW: prints the X Shape extension's bounding and input
rectangles of a window as JSON: {"bounding": [[x, y, w, h], ...], "input":
[...]}, in the window's own coordinates (a window without a shape of a kind
reports its whole box).
shape.py --under X Y: moves the pointer there and prints the id of the
top-level window the X server finds under it (0 for none), input shapes
included.
shape.py --owner SELECTION: prints the id of the window that owns an X
selection (0 for none), such as a compositor's _NET_WM_CM_S0."""
import json
import sys

from Xlib import display as xdisplay
from Xlib.ext import shape


def main(window_id):
    d = xdisplay.Display()
    window = d.create_resource_object('window', int(window_id, 0))
    out = {}
    for name, kind in (('bounding', shape.SK.Bounding), ('input', shape.SK.Input)):
        reply = window.shape_get_rectangles(kind)
        out[name] = [[r.x, r.y, r.width, r.height] for r in reply.rectangles]
    print(json.dumps(out))


def under(x, y):
    d = xdisplay.Display()
    root = d.screen().root
    root.warp_pointer(x, y)
    d.sync()
    child = root.query_pointer().child
    print(child.id if child else 0)


def owner(selection):
    d = xdisplay.Display()
    found = d.get_selection_owner(d.intern_atom(selection))
    print(getattr(found, 'id', found) or 0)


if __name__ == '__main__':
    if sys.argv[1] == '--owner':
        owner(sys.argv[2])
    elif sys.argv[1] == '--under':
        under(int(sys.argv[2]), int(sys.argv[3]))
    else:
        main(sys.argv[1])
