// SPDX-License-Identifier: Apache-2.0
#include "print_list_reading.h"

#include <QFile>
#include <QFileInfo>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/print_list_file.h"

namespace quillset::platform {
namespace {

// Far more than any office's list; a file larger than this is not one.
constexpr qint64 kMaxListBytes = 64 * 1024 * 1024;

}  // namespace

// Opens, checks the size, reads the whole file, and hands its bytes and the list's own folder to
// readPrintList, which makes entries absolute beside it; its nullopt is reported as NotUtf8.
std::variant<QStringList, PrintListFailure> readPrintListFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return PrintListFailure{PrintListFault::Unreadable, file.errorString()};
    }
    // Checked before reading, so an oversized file is never loaded; a file of exactly the limit is
    // accepted.
    if (file.size() > kMaxListBytes) {
        return PrintListFailure{PrintListFault::TooLarge, {}};
    }
    const QByteArray text = file.readAll();
    const std::optional<std::vector<std::string>> entries =
        readPrintList(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                      QFileInfo(path).absolutePath().toStdString());
    if (!entries) {
        return PrintListFailure{PrintListFault::NotUtf8, {}};
    }
    QStringList paths;
    for (const std::string& entry : *entries) {
        // The entries come back as UTF-8 std::strings, which fromStdString decodes as UTF-8.
        paths << QString::fromStdString(entry);
    }
    return paths;
}

}  // namespace quillset::platform
