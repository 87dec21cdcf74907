#pragma once
// Handing back the pages of cairo's X shared-memory upload pool once a window
// has stopped drawing.
//
// On X11, cairo uploads each repainted area of a window (the web view's
// backing store drawn onto it) through one System V segment per display, a
// pool of blocks it allocates and frees. A block whose upload the X server has
// not yet been seen to finish stays held, and cairo only looks at the held
// blocks again when it allocates the next one; the pool itself is detached
// once nothing in it is held. A window that has just drawn its last frame thus
// keeps its last upload's block, and with it every page of the segment ever
// touched (6 MiB for one upload of the whole view, twice that when a smaller
// upload split the pool's top block and the next whole-area one took another),
// for as long as it draws nothing more.
//
// After a quiet interval the window sends itself an X client message (no
// round trip waited for); when it comes back, the server has done every upload
// before it, and a small image surface of the window's kind is made and
// dropped: cairo then frees the held blocks and, nothing being held, detaches
// the pool. The next frame makes a new one.

#include <gtk/gtk.h>

namespace quorvex::platform::gtk {

// Watches `window` (a toplevel) for as long as it lives. Nothing happens on a
// display other than X11.
void release_upload_pool_when_idle(GtkWidget* window);

}  // namespace quorvex::platform::gtk
