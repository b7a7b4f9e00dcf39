// Owning handles for GObject references and for the other GLib resources
// that are released by a function of their own.
#pragma once

#include <glib-object.h>

#include <memory>

namespace shell::gtk {

// Releases a pointer with the given GLib function; null is left alone.
template <auto Release>
struct ReleaseWith {
    template <typename T>
    void operator()(T* resource) const {
        if (resource != nullptr) Release(resource);
    }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, ReleaseWith<g_object_unref>>;

using GCharPtr = std::unique_ptr<gchar, ReleaseWith<g_free>>;
using GErrorPtr = std::unique_ptr<GError, ReleaseWith<g_error_free>>;
using GBytesPtr = std::unique_ptr<GBytes, ReleaseWith<g_bytes_unref>>;

// Takes over a reference the caller already holds (a "transfer full" return).
template <typename T>
GObjectPtr<T> adopt(T* object) {
    return GObjectPtr<T>(object);
}

}  // namespace shell::gtk
