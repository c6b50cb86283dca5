#pragma once

#include <QString>

namespace quillset::platform {

// Entries of a folder whose names are not UTF-8 text: no list can show them and no path to
// them can be handed to the host, so they are counted instead of dropped silently.
struct UndecodableNames {
    int drawings = 0;  // regular, non-hidden files ending in .orvdrw or .drw, in any case
    int folders = 0;   // non-hidden subfolders

    bool isEmpty() const { return drawings == 0 && folders == 0; }
};

UndecodableNames countUndecodableNames(const QString& folder);

}  // namespace quillset::platform
