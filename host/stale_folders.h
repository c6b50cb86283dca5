// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QString>

namespace orvanta {

// The name of a folder a host makes for itself beside others' (its direct socket, a renderer's
// own files): PREFIX-PID-XXXXXX, PID the host's, for QTemporaryDir to fill in.
QString ownFolderTemplate(const QString& parent, const QString& prefix);

// Removes the folders PREFIX-PID-* in parent that this user owns and whose host (PID) is gone,
// as a host killed outright leaves them. A folder of a host that still runs is left alone.
void removeStaleFolders(const QString& parent, const QString& prefix);

}  // namespace orvanta
