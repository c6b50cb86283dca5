/*
 * Counts the entries of one folder whose raw names cannot be decoded to text and encoded back
 * unchanged, reading the directory's bytes directly with opendir and readdir. Each such entry is
 * examined relative to the open directory and counted either as a subfolder, or as a drawing if it
 * is a regular file with a drawing extension. A folder that cannot be opened yields zero counts.
 */
#include "undecodable_names.h"

#include <QByteArray>
#include <QFile>

#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace quillset::platform {
namespace {

// Lets unique_ptr call closedir on every return path.
struct DirClose {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

bool isDrawingName(const QByteArray& name)
{
    // Lowercasing first makes the test ignore case, so "PLAN.DRW" matches.
    const QByteArray lower = name.toLower();
    return lower.endsWith(".orvdrw") || lower.endsWith(".drw");
}

}  // namespace

UndecodableNames countUndecodableNames(const QString& folder)
{
    UndecodableNames found;
    const std::unique_ptr<DIR, DirClose> dir(::opendir(QFile::encodeName(folder).constData()));
    if (!dir) {
        return found;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        // Hidden entries are listed by neither list; a name that comes back the same from text
        // is listed as it is.
        if (name.startsWith('.') || QFile::encodeName(QFile::decodeName(name)) == name) {
            continue;
        }
        struct stat status {};
        // With flag 0 symbolic links are followed, so a link to a folder counts as a folder; an
        // entry that cannot be examined, such as a broken link, is skipped.
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &status, 0) != 0) {
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            ++found.folders;
        } else if (S_ISREG(status.st_mode) && isDrawingName(name)) {
            // Devices, sockets and regular files without a drawing extension are not counted.
            ++found.drawings;
        }
    }
    return found;
}

}  // namespace quillset::platform
