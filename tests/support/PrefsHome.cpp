/*
 * Points the preferences store at a config folder inside a temporary directory while the object
 * lives, and clears that override on destruction. The directory is removed afterward, together
 * with dir_.
 */
#include "support/PrefsHome.h"

#include "data/SupPrefs.h"

PrefsHome::PrefsHome() { SupPrefs::SetLocationOverride(PrefsFolder(), QStringLiteral("brindlecove-passwords")); }

PrefsHome::~PrefsHome() { SupPrefs::SetLocationOverride(QString()); }

QString PrefsHome::PrefsFolder() const { return dir_.path() + QStringLiteral("/config/Brindlecove/"); }

QString PrefsHome::PrefsFile() const { return PrefsFolder() + QStringLiteral("brindlecove-passwords.prefs"); }

QString PrefsHome::Path(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }
