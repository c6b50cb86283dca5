#pragma once

#include <QPixmap>

namespace quillset::ui {

// Quillset's 32 x 32 icon in the 16 standard colours: a drawing sheet with a quill.
QPixmap quillsetIcon();

}  // namespace quillset::ui
