// The standard About dialog filled from the About item's metadata.
#pragma once

#include <gtk/gtk.h>

#include "shell/menu.hpp"

namespace shell::gtk {

void show_about_dialog(GtkWindow* parent, const AboutMetadata& about);

}  // namespace shell::gtk
