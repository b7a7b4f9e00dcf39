#!/usr/bin/python3
"""Prints the X Shape extension's bounding and input rectangles of a window
as JSON: {"bounding": [[x, y, w, h], ...], "input": [...]}, in the window's
own coordinates. A window without a shape of a kind reports its whole box."""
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


if __name__ == '__main__':
    main(sys.argv[1])
