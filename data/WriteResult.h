#pragma once

// Outcome of a write that names an existing row. On Failed the database's
// error state tells what went wrong and the transaction is still open, so the
// caller can report the error before rolling back.
enum class WriteResult {
    Done,     // written and committed
    Missing,  // the row is gone; nothing was written
    Failed,   // the database refused; nothing is committed
};
