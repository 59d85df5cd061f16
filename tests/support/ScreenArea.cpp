/*
 * Copies a rectangle of the root window through Xlib and converts each pixel to 8-bit BGR. The
 * image's channel masks decide the conversion: ChannelShift turns each mask into one shift, worked
 * out once, and Channel applies it to every pixel. The unique_ptr deleters release display and
 * image on every return.
 */
#include "support/ScreenArea.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// The position of a mask's lowest set bit and its width, to shift a channel to 8 bits.
int ChannelShift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    int width = 0;
    while ((mask & 1) != 0) {
        mask >>= 1;
        ++width;
    }
    // Mask 0xff0000 gives 16 + 8 - 8 = 16; the 5-bit mask 0x1f gives 0 + 5 - 8 = -3.
    return shift + width - 8;
}

uint8_t Channel(unsigned long pixel, unsigned long mask, int shift) {
    const unsigned long value = pixel & mask;
    // A negative shift moves a narrow channel up, so 31 under mask 0x1f becomes 31 << 3 = 248.
    return static_cast<uint8_t>(shift >= 0 ? value >> shift : value << -shift);
}

}  // namespace

cv::Mat ReadScreenArea(const cv::Rect& area) {
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) return {};
    const Window root = DefaultRootWindow(display.get());
    // The area has to lie within the screen, otherwise the server answers with a BadMatch error.
    const std::unique_ptr<XImage, ImageDestroyer> image(
        XGetImage(display.get(), root, area.x, area.y, static_cast<unsigned>(area.width),
                  static_cast<unsigned>(area.height), AllPlanes, ZPixmap));
    if (!image) return {};
    const int red = ChannelShift(image->red_mask), green = ChannelShift(image->green_mask),
              blue = ChannelShift(image->blue_mask);
    cv::Mat bgr(area.height, area.width, CV_8UC3);
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(image.get(), x, y);
            bgr.at<cv::Vec3b>(y, x) = {Channel(pixel, image->blue_mask, blue), Channel(pixel, image->green_mask, green),
                                       Channel(pixel, image->red_mask, red)};
        }
    }
    return bgr;
}
