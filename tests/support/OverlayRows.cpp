#include "support/OverlayRows.h"

#include "support/ViewerWindow.h"

bool IsLiveGreen(const cv::Vec3b& p) {
    return p[1] > 200 && p[2] < 150 && p[0] < 150;
}

bool IsSilentOrange(const cv::Vec3b& p) {
    return p[2] > 200 && p[1] > 110 && p[1] < 200 && p[0] < 90;
}

std::string OverlayRowStates(const cv::Mat& screen) {
    // The table's corner: room for five device rows, above the colouring's legend.
    const cv::Mat table = screen(cv::Rect(kViewerWindow.x, kViewerWindow.y, 320, 140));
    std::string states;
    int green = 0, orange = 0, blank = 0;
    auto close = [&] {
        if (green + orange > 0) states += green > orange ? 'L' : 'S';
        green = orange = 0;
    };
    for (int y = 0; y < table.rows; ++y) {
        int lineGreen = 0, lineOrange = 0;
        for (int x = 0; x < table.cols; ++x) {
            lineGreen += IsLiveGreen(table.at<cv::Vec3b>(y, x));
            lineOrange += IsSilentOrange(table.at<cv::Vec3b>(y, x));
        }
        if (lineGreen + lineOrange == 0) {
            // A glyph's own gaps are narrower than the space between rows.
            if (++blank == 3) close();
            continue;
        }
        blank = 0;
        green += lineGreen;
        orange += lineOrange;
    }
    close();
    return states;
}
