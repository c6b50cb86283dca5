// SPDX-License-Identifier: Apache-2.0
#include "pdf_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system_error.h"

namespace orvanta {
namespace {

// How many taken names a page steps past before the folder is judged unusable.
constexpr int kMaxNameAttempts = 100000;

int utf8Bytes(const QString& text)
{
    return static_cast<int>(text.toUtf8().size());
}

// The longest start of text that takes at most maxBytes in UTF-8, cut between characters.
QString utf8Prefix(const QString& text, int maxBytes)
{
    int bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        const int charBytes = utf8Bytes(text.mid(end, length));
        if (bytes + charBytes > maxBytes) {
            break;
        }
        bytes += charBytes;
        end += length;
    }
    return text.left(end);
}

// The permissions a file created the ordinary way would get.
mode_t ordinaryFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Moves from to to, both in the folder, only if nothing at all, not even a dangling link, exists
// under to. Returns 0, or the errno of the failure (EEXIST when the name is taken).
int moveIfFree(int folder, const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without the no-replace rename: a hard link is just as exclusive.
    if (::linkat(folder, from.constData(), folder, to.constData(), 0) != 0) {
        return errno;
    }
    ::unlinkat(folder, from.constData(), 0);
    return 0;
}

// Gives a file that has no name the name to in the folder, never over anything that exists.
// Returns 0, or the errno of the failure (EEXIST when the name is taken).
int nameIfFree(int folder, int unnamedFd, const QByteArray& to)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(unnamedFd);
    return ::linkat(AT_FDCWD, self.constData(), folder, to.constData(), AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
}

// Gives a file that has no name a hidden one in the folder, from which it can be moved in place
// of another: a file once named cannot be named again from nothing. Returns 0 or the errno.
int giveHiddenName(int folder, int unnamedFd, QByteArray* hidden)
{
    *hidden = ".named-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    const int named = nameIfFree(folder, unnamedFd, *hidden);
    if (named != 0) {
        hidden->clear();
    }
    return named;
}

// Moves from to to, both in the folder, in place of whatever file has that name, in one step;
// a link there is replaced itself, never written through. Returns 0 or the errno (EISDIR for a
// folder of that name).
int moveReplacing(int folder, const QByteArray& from, const QByteArray& to)
{
    return ::renameat(folder, from.constData(), folder, to.constData()) == 0 ? 0 : errno;
}

// The highest page number NNNN- that starts a name in the folder, 0 when there is none, so that
// a new host's pages follow an earlier one's instead of numbering from 1 again beside them.
int highestPageNumber(int folder)
{
    DIR* dir = ::fdopendir(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (dir == nullptr) {
        return 0;
    }
    int highest = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        int number = 0;
        int digits = 0;
        while (name[digits] >= '0' && name[digits] <= '9' && digits < 9) {
            number = number * 10 + (name[digits] - '0');
            ++digits;
        }
        if (digits >= 4 && name[digits] == '-') {
            highest = std::max(highest, number);
        }
    }
    ::closedir(dir);
    return highest;
}

}  // namespace

QString fileNamePart(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const bool safe = c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.' || c == u' ';
        out += safe ? c : QChar(u'_');
    }
    for (qsizetype i = 0; i < out.size() && out[i] == u'.'; ++i) {
        out[i] = u'_';
    }
    return out;
}

QString pageFileName(int number, const QString& documentTitle, const QString& sheetName,
                     int maxBytes)
{
    const QString count = QStringLiteral("%1").arg(number, 4, 10, QChar(u'0'));
    QString title = fileNamePart(documentTitle);
    QString sheet = fileNamePart(sheetName);
    const int budget = maxBytes - utf8Bytes(count) - utf8Bytes(QStringLiteral("--.pdf"));
    const int titleBytes = utf8Bytes(title);
    const int sheetBytes = utf8Bytes(sheet);
    if (titleBytes + sheetBytes > budget) {
        // Each part keeps half the room; what one of them does not need goes to the other.
        const int half = budget / 2;
        if (sheetBytes <= half) {
            title = utf8Prefix(title, budget - sheetBytes);
        } else if (titleBytes <= half) {
            sheet = utf8Prefix(sheet, budget - titleBytes);
        } else {
            title = utf8Prefix(title, half);
            sheet = utf8Prefix(sheet, budget - utf8Bytes(title));
        }
    }
    return QStringLiteral("%1-%2-%3.pdf").arg(count, title, sheet);
}

QString documentFileName(const QString& baseName, int copy, int maxBytes)
{
    const QString suffix =
        copy > 1 ? QStringLiteral(" (%1).pdf").arg(copy) : QStringLiteral(".pdf");
    QString name = fileNamePart(baseName);
    if (name.isEmpty()) {
        name = QStringLiteral("drawing");
    }
    return utf8Prefix(name, maxBytes - utf8Bytes(suffix)) + suffix;
}

PdfFolder::PdfFolder(QString path) : path_(std::move(path)), fileMode_(ordinaryFileMode())
{
    // A folder that is there already is taken as it is now, when the host starts; one that is
    // not is made, and taken, when the first file needs it.
    folder_.reset(::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Why the folder cannot be made or used, in the system's words where it has them.
QString PdfFolder::folderProblem() const
{
    const QByteArray path = QFile::encodeName(path_);
    struct stat status {};
    if (::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode) &&
        ::stat(path.constData(), &status) != 0) {
        return QStringLiteral("cannot create the PDF folder %1: it is a link to nothing (%2)")
            .arg(path_, systemErrorText(errno));
    }
    if (::stat(path.constData(), &status) == 0 && !S_ISDIR(status.st_mode)) {
        return QStringLiteral("cannot create the PDF folder %1: %2")
            .arg(path_, systemErrorText(ENOTDIR));
    }
    // The first part of the path that does not exist yet, made and unmade, tells why.
    QString missing = QDir::cleanPath(QDir(path_).absolutePath());
    while (!QFileInfo::exists(QFileInfo(missing).path()) && missing != QFileInfo(missing).path()) {
        missing = QFileInfo(missing).path();
    }
    const QByteArray part = QFile::encodeName(missing);
    if (::mkdir(part.constData(), 0700) != 0) {
        if (errno != EEXIST) {
            return QStringLiteral("cannot create the PDF folder %1: %2")
                .arg(path_, systemErrorText(errno));
        }
    } else {
        ::rmdir(part.constData());
    }
    return QStringLiteral("cannot create the PDF folder %1").arg(path_);
}

QString PdfFolder::currentPath() const
{
    // Where the folder that was opened stands now, moved or not.
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(folder_.get());
    char target[4096];
    const ssize_t length =
        folder_.isOpen() ? ::readlink(link.constData(), target, sizeof target) : -1;
    if (length <= 0 || length == ssize_t(sizeof target)) {
        return path_;
    }
    return QFile::decodeName(QByteArray(target, length));
}

int PdfFolder::descriptor(QString* why)
{
    if (folder_.isOpen()) {
        return folder_.get();
    }
    if (!QDir().mkpath(path_)) {
        *why = folderProblem();
        return -1;
    }
    // The path's links are followed this once; from here on only the descriptor counts.
    folder_.reset(::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_.isOpen()) {
        *why =
            QStringLiteral("cannot open the PDF folder %1: %2").arg(path_, systemErrorText(errno));
        return -1;
    }
    return folder_.get();
}

bool PdfFolder::writePage(const QString& documentTitle, const QString& sheetName,
                          const QByteArray& pdf, QString* why, QString* written)
{
    if (descriptor(why) < 0) {
        return false;
    }
    if (!counted_) {
        lastNumber_ = highestPageNumber(folder_.get());
        counted_ = true;
    }
    // The count goes on past every name that is taken, by an earlier session's page or by
    // anything else, so that nothing is overwritten or written through.
    const int first = lastNumber_ + 1;
    const std::optional<int> taken = writeFile(
        pdf, [&](int attempt) { return pageFileName(first + attempt, documentTitle, sheetName); },
        why);
    if (!taken) {
        return false;
    }
    lastNumber_ = first + *taken;
    if (written != nullptr) {
        *written =
            QDir(currentPath()).filePath(pageFileName(lastNumber_, documentTitle, sheetName));
    }
    ++pagesWritten_;
    return true;
}

std::optional<QString> PdfFolder::writeDocument(const QString& baseName, const QByteArray& pdf,
                                                QString* why, bool replace)
{
    if (descriptor(why) < 0) {
        return std::nullopt;
    }
    const auto nameAt = [&](int attempt) { return documentFileName(baseName, attempt + 1); };
    const std::optional<int> taken = writeFile(pdf, nameAt, why, replace);
    if (!taken) {
        return std::nullopt;
    }
    return nameAt(*taken);
}

std::optional<QString> PdfFolder::nameDocument(int unnamedFd, const QString& baseName, QString* why,
                                               bool replace)
{
    if (descriptor(why) < 0) {
        return std::nullopt;
    }
    ::fchmod(unnamedFd, fileMode_);
    if (replace) {
        return replaceDocument(unnamedFd, baseName, why);
    }
    // A link made through the descriptor's own entry: it fails on a name that is taken, so
    // nothing is replaced or written through.
    for (int copy = 1; copy <= kMaxNameAttempts; ++copy) {
        const QString name = documentFileName(baseName, copy);
        const int named = nameIfFree(folder_.get(), unnamedFd, QFile::encodeName(name));
        if (named == 0) {
            return name;
        }
        if (named != EEXIST) {
            *why =
                QStringLiteral("cannot name the file \"%1\": %2").arg(name, systemErrorText(named));
            return std::nullopt;
        }
    }
    *why = QStringLiteral("the PDF folder %1 has no free name for \"%2\"")
               .arg(path_, documentFileName(baseName, 1));
    return std::nullopt;
}

std::optional<QString> PdfFolder::replaceDocument(int unnamedFd, const QString& baseName,
                                                  QString* why)
{
    const int folder = folder_.get();
    QByteArray hidden;
    if (const int named = giveHiddenName(folder, unnamedFd, &hidden); named != 0) {
        *why = QStringLiteral("cannot name the file \"%1\": %2")
                   .arg(documentFileName(baseName, 1), systemErrorText(named));
        return std::nullopt;
    }
    // What cannot be replaced (a folder of that name) stays, and the set is named beside it.
    for (int copy = 1; copy <= kMaxNameAttempts; ++copy) {
        const QString name = documentFileName(baseName, copy);
        const QByteArray encoded = QFile::encodeName(name);
        const int moved = copy == 1 ? moveReplacing(folder, hidden, encoded)
                                    : moveIfFree(folder, hidden, encoded);
        if (moved == 0) {
            return name;
        }
        if (copy > 1 && moved != EEXIST) {
            ::unlinkat(folder, hidden.constData(), 0);
            *why =
                QStringLiteral("cannot name the file \"%1\": %2").arg(name, systemErrorText(moved));
            return std::nullopt;
        }
    }
    ::unlinkat(folder, hidden.constData(), 0);
    *why = QStringLiteral("the PDF folder %1 has no free name for \"%2\"")
               .arg(path_, documentFileName(baseName, 1));
    return std::nullopt;
}

UniqueFd PdfFolder::newFile(int access, const char* hiddenPrefix, QByteArray* hiddenName,
                            QString* why)
{
    hiddenName->clear();
    if (descriptor(why) < 0) {
        return UniqueFd();
    }
    UniqueFd file(::openat(folder_.get(), ".", O_TMPFILE | access | O_CLOEXEC, 0600));
    // Without such files, a name made up here as mkstemp would, relative to the folder.
    for (int attempt = 0; !file.isOpen() && attempt < 100; ++attempt) {
        // From the system's random source: names another host, or another folder's thread,
        // cannot foresee or share.
        *hiddenName =
            hiddenPrefix + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        file.reset(::openat(folder_.get(), hiddenName->constData(),
                            O_CREAT | O_EXCL | access | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.isOpen() && errno != EEXIST) {
            break;
        }
    }
    if (!file.isOpen()) {
        hiddenName->clear();
        *why = QStringLiteral("cannot write in the PDF folder %1: %2")
                   .arg(path_, systemErrorText(errno));
    }
    return file;
}

std::optional<int> PdfFolder::writeFile(const QByteArray& bytes,
                                        const std::function<QString(int)>& nameAt, QString* why,
                                        bool replace)
{
    const QString firstName = nameAt(0);
    const int folder = folder_.get();
    // A hidden file, where there is one, is removed whatever happens.
    QByteArray temporary;
    UniqueFd file = newFile(O_WRONLY, ".page-", &temporary, why);
    if (!file.isOpen()) {
        return std::nullopt;
    }
    ::fchmod(file.get(), fileMode_);
    // Whatever happens from here on, no temporary file is left behind.
    struct RemoveTemporary {
        int folder;
        const QByteArray& name;
        bool keep = false;
        ~RemoveTemporary()
        {
            if (!keep && !name.isEmpty()) {
                ::unlinkat(folder, name.constData(), 0);
            }
        }
    } cleanup{folder, temporary};

    // A file counts only when every write and the close succeeded.
    int error = 0;
    for (qsizetype done = 0; done < bytes.size() && error == 0;) {
        const ssize_t written =
            ::write(file.get(), bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written > 0) {
            done += written;
        } else if (written < 0 && errno != EINTR) {
            error = errno;
        }
    }
    if (error == 0 && !temporary.isEmpty() && ::close(file.release()) != 0) {
        error = errno;
    }
    if (error != 0) {
        *why = QStringLiteral("cannot write \"%1\": %2").arg(firstName, systemErrorText(error));
        return std::nullopt;
    }

    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        const QByteArray name = QFile::encodeName(attempt == 0 ? firstName : nameAt(attempt));
        int moved = EEXIST;
        if (replace && attempt == 0) {
            // A file with no name is given a hidden one first, to move in place of the other
            // and, where that cannot be replaced (a folder of that name), beside it.
            moved = temporary.isEmpty() ? giveHiddenName(folder, file.get(), &temporary) : 0;
            if (moved == 0) {
                moved = moveReplacing(folder, temporary, name) == 0 ? 0 : EEXIST;
            }
        } else {
            moved = temporary.isEmpty() ? nameIfFree(folder, file.get(), name)
                                        : moveIfFree(folder, temporary, name);
        }
        if (moved == 0) {
            cleanup.keep = true;
            // A write the system reports only when the file is closed undoes the page.
            if (file.isOpen() && ::close(file.release()) != 0) {
                const int late = errno;
                ::unlinkat(folder, name.constData(), 0);
                *why =
                    QStringLiteral("cannot write \"%1\": %2").arg(firstName, systemErrorText(late));
                return std::nullopt;
            }
            return attempt;
        }
        if (moved != EEXIST) {
            *why = QStringLiteral("cannot name the file \"%1\": %2")
                       .arg(QFile::decodeName(name), systemErrorText(moved));
            return std::nullopt;
        }
    }
    *why = QStringLiteral("the PDF folder %1 has no free name for \"%2\"").arg(path_, firstName);
    return std::nullopt;
}

}  // namespace orvanta
