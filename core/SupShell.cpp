#include "core/SupShell.h"

#include "platform/Desktop.h"

namespace SupShell {

bool OpenWithPreview(const QString& path) { return Desktop::LaunchFile(path); }

}  // namespace SupShell
