#pragma once

#include <QString>

// A file of the user's that others may read (one copied in with the usual
// mode 0644) made owner-only. The name is opened once and the mode changed
// on the file opened, so a link put at the name meanwhile changes nothing
// else; a file of another user is never touched.
class OwnerOnlyFile {
public:
    enum class Result {
        Unchanged,  // owner-only already, or not a regular file, or not there
        Changed,    // others could read it; now only the owner can
        Refused,    // others can still read it: *problem says why
    };

    [[nodiscard]] static Result Make(const QString& path, QString* problem);
};
