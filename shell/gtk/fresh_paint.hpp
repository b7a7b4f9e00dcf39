// Keeps a transparent web view free of stale pixels when it paints in
// software.
//
// WebKitGTK's software path keeps the page's pixels in a backing store in this
// process and blends each update over it. Wherever the page turns painted
// pixels transparent (an overlay or dialog hidden, something moving over the
// transparent window), the blend leaves the old pixels in place, and no
// redraw of the widget removes them. A backing store of a new size starts
// empty and is painted whole, so after every change of the page's classes or
// inline styles the view is given a one pixel shorter allocation for a moment
// and then its own size again: WebKit builds a fresh store from one full
// repaint. While the page animates something that moves, each new position
// needs a fresh store too: an animation that holds its keyframes is stepped
// by the page-side watcher, one keyframe per fresh store; a free-running
// movement gets a fresh store once a second until it ends.
#pragma once

#include <webkit2/webkit2.h>

#include "session.hpp"

namespace shell::gtk {

// Injects the page-side watcher into `content` and answers its requests by
// refreshing `entry`'s view. Needs entry.view to be set before the first
// request arrives (it is, as requests come only from a loaded page).
void install_fresh_paint(WindowEntry& entry, WebKitUserContentManager* content);

// Drops a pending size restore; called when the window goes away.
void cancel_fresh_paint(WindowEntry& entry);

}  // namespace shell::gtk
