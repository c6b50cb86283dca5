/*
 * Lists a folder's drawings and subfolders through QDir filters, leaving out hidden entries and
 * sorting names without regard to case.
 */
#include "drawing_names.h"

#include <QDir>

namespace quillset::platform {

QStringList drawingNamesIn(const QString& folder)
{
    // QDir matches name filters regardless of case unless told otherwise, so "PLAN.DRW" is listed
    // too.
    return QDir(folder).entryList({QStringLiteral("*.orvdrw"), QStringLiteral("*.drw")},
                                  QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QStringList subfolderNamesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

}  // namespace quillset::platform
