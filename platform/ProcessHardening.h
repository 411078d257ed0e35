#pragma once

// Keeps the program's memory, which holds the master password and the
// entries in clear, inside the process: no core file when it crashes, and
// other processes of the same user cannot attach to it or read its memory
// through /proc. Called first thing in main, before any secret exists.
namespace ProcessHardening {

// False when either step was refused; the program runs on either way.
bool Apply();

}  // namespace ProcessHardening
