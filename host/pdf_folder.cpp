// SPDX-License-Identifier: Apache-2.0
#include "pdf_folder.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Moves from to to only if nothing at all, not even a dangling link, exists under to.
// Returns 0, or the errno of the failure (EEXIST when the name is taken).
int moveIfFree(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without the no-replace rename: a hard link is just as exclusive.
    if (::link(from.constData(), to.constData()) != 0) {
        return errno;
    }
    ::unlink(from.constData());
    return 0;
}

// The highest page number NNNN- that starts a name in the folder, 0 when there is none, so that
// a new host's pages follow an earlier one's instead of numbering from 1 again beside them.
int highestPageNumber(const QString& folder)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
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

PdfFolder::PdfFolder(QString path) : path_(std::move(path)), fileMode_(ordinaryFileMode()) {}

bool PdfFolder::writePage(const QString& documentTitle, const QString& sheetName,
                          const PageProducer& produce, QString* why)
{
    if (!QDir().mkpath(path_)) {
        *why = QStringLiteral("cannot create the PDF folder %1").arg(path_);
        return false;
    }
    if (!counted_) {
        lastNumber_ = highestPageNumber(path_);
        counted_ = true;
    }
    const QString firstName = pageFileName(lastNumber_ + 1, documentTitle, sheetName);

    QByteArray temporary = QFile::encodeName(QDir(path_).filePath(QStringLiteral(".page-XXXXXX")));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *why = QStringLiteral("cannot write in the PDF folder %1: %2").arg(path_, errnoText(errno));
        return false;
    }
    ::fchmod(fd, fileMode_);
    // Whatever happens from here on, no temporary file is left behind.
    struct RemoveTemporary {
        const QByteArray& name;
        bool keep = false;
        ~RemoveTemporary()
        {
            if (!keep) {
                ::unlink(name.constData());
            }
        }
    } cleanup{temporary};

    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        ::close(fd);
        *why = QStringLiteral("cannot write \"%1\": %2").arg(firstName, file.errorString());
        return false;
    }
    if (!produce(file, why)) {
        if (file.error() != QFileDevice::NoError) {
            *why = QStringLiteral("cannot write \"%1\": %2").arg(firstName, file.errorString());
        }
        ::close(fd);
        return false;
    }
    // A page counts only when every write and the close succeeded.
    const bool flushed = file.flush() && file.error() == QFileDevice::NoError;
    const QString writeError = file.errorString();
    file.close();
    const int closeResult = ::close(fd);
    const int closeErrno = errno;
    if (!flushed || closeResult != 0) {
        *why = QStringLiteral("cannot write \"%1\": %2")
                   .arg(firstName, flushed ? errnoText(closeErrno) : writeError);
        return false;
    }

    // The count goes on past every name that is taken, by an earlier session's page or by
    // anything else, so that nothing is overwritten or written through.
    for (int attempt = 0, number = lastNumber_ + 1; attempt < kMaxNameAttempts;
         ++attempt, ++number) {
        const QString name = pageFileName(number, documentTitle, sheetName);
        const int error = moveIfFree(temporary, QFile::encodeName(QDir(path_).filePath(name)));
        if (error == 0) {
            cleanup.keep = true;
            lastNumber_ = number;
            ++pagesWritten_;
            return true;
        }
        if (error != EEXIST) {
            *why = QStringLiteral("cannot name the page \"%1\": %2").arg(name, errnoText(error));
            return false;
        }
    }
    *why = QStringLiteral("the PDF folder %1 has no free page name").arg(path_);
    return false;
}

}  // namespace orvanta
