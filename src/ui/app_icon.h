// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QIcon>
#include <QPixmap>

namespace quillset::ui {

// The one identity the desktop knows Quillset by: its menu entry, icon and metadata files.
inline constexpr char16_t kApplicationId[] = u"org.quillset.Quillset";

// Quillset's 32 x 32 icon in the 16 standard colours: a drawing sheet with a quill, as About and
// Help show it.
QPixmap quillsetIcon();

// The window icon as built into the program.
QIcon builtInWindowIcon();
// The window icon: the installed theme's, else the built-in one. Finding it in the theme takes
// a while.
QIcon windowIcon();

}  // namespace quillset::ui
