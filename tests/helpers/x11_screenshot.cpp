// Saves the root window of the X display named by $DISPLAY as a PNG file:
//     x11_screenshot out.png
#include <QGuiApplication>
#include <QImage>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

// Each failure prints a message to standard error and gives a non-zero exit code: 2 for wrong
// usage, 1 for no display, an unreadable screen or an unwritten file.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: x11_screenshot out.png\n");
        return 2;
    }
    int screenNumber = 0;
    // With a null name xcb_connect uses $DISPLAY and stores that name's screen number in
    // screenNumber.
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "x11_screenshot: cannot connect to the display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Steps the roots iterator to the display name's screen: ":0.1" gives screenNumber 1 and one
    // step.
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    const xcb_screen_t* screen = it.data;
    const int w = screen->width_in_pixels;
    const int h = screen->height_in_pixels;
    // The reply is allocated by xcb and must be released with free, which the unique_ptr does on
    // every return; the plane mask ~0u asks for all planes.
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                          uint16_t(w), uint16_t(h), ~0u),
                            nullptr),
        &std::free);
    // Only depth 24 is accepted, because the bytes are then read as 32-bit RGB pixels.
    if (!image || screen->root_depth != 24) {
        std::fprintf(stderr, "x11_screenshot: cannot read the screen (depth %d)\n",
                     screen->root_depth);
        xcb_disconnect(c);
        return 1;
    }
    const uint8_t* data = xcb_get_image_data(image.get());
    const int length = xcb_get_image_data_length(image.get());
    // The row length comes from the reply: a 1024×768 screen at 4 bytes a pixel gives 3145728
    // bytes, so 3145728 / 768 = 4096 bytes per row.
    const int stride = length / h;
    const QImage shot(data, w, h, stride, QImage::Format_RGB32);
    // The QImage only points into the reply's buffer; copy() makes an image that owns its pixels
    // before saving.
    const bool saved = shot.copy().save(QString::fromLocal8Bit(argv[1]), "PNG");
    xcb_disconnect(c);
    if (!saved) {
        std::fprintf(stderr, "x11_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
