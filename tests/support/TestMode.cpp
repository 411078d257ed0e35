// Linked into every test program: before any test runs, the standard
// locations (configuration, data, cache) point into Qt's test folders, so no
// test can read or write the user's own files even where a fixture forgets to
// give it a private home.

#include <QCoreApplication>
#include <QStandardPaths>

namespace {

void EnableTestMode() { QStandardPaths::setTestModeEnabled(true); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(EnableTestMode)
