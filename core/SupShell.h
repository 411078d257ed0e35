#pragma once

#include <QString>

namespace SupShell {

// Opens a document (the user guide) with the desktop's viewer for its type.
// False when nothing could open it.
bool OpenWithPreview(const QString& path);

}  // namespace SupShell
