/*
 * Reads the profile from the root window of the first X11 screen in two round trips to the server,
 * first for the property's atom and then for its value. Each step that yields nothing ends in an
 * empty array, so callers have one case to handle.
 */
#include "app/DisplayProfile.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>

QByteArray DisplayProfileBytes() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        return QByteArray();
    }
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return QByteArray();
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup == nullptr) {
        return QByteArray();
    }
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem == 0 || screens.data == nullptr) {
        return QByteArray();
    }
    static const char kName[] = "_ICC_PROFILE";
    // The 1 asks for an existing atom only: when nobody has created the name, the answer is
    // XCB_ATOM_NONE and no atom is made. The length, 12, leaves out the closing zero.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr);
    if (atom == nullptr) {
        return QByteArray();
    }
    const xcb_atom_t profileAtom = atom->atom;
    std::free(atom);
    if (profileAtom == XCB_ATOM_NONE) {
        return QByteArray();
    }
    // Profiles are small; 16 MiB (in 32-bit units) bounds the read.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, screens.data->root, profileAtom,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, 4 * 1024 * 1024),
                               nullptr);
    if (reply == nullptr) {
        return QByteArray();
    }
    QByteArray bytes;
    const int length = xcb_get_property_value_length(reply);
    // Profile data is a string of bytes, so a property in 16-bit or 32-bit units is ignored. The
    // bytes are copied, because the reply is freed below.
    if (reply->format == 8 && length > 0) {
        bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), length);
    }
    std::free(reply);
    return bytes;
}
