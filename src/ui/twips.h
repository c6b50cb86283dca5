// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QRect>
#include <QSize>

// Window geometry is designed in twips (1/1440 inch); the screen has 15 twips per logical pixel.

namespace quillset::ui {

inline constexpr int kTwipsPerPixel = 15;

constexpr int twips(int value)
{
    return (value + (value >= 0 ? 7 : -7)) / kTwipsPerPixel;
}

constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

constexpr QSize twipsSize(int width, int height)
{
    return QSize(twips(width), twips(height));
}

}  // namespace quillset::ui
