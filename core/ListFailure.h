#pragma once

// What the user is told when a list cannot be filled or sorted for want of
// memory. The list stays as it was. A read that fails is a database error,
// told as every other (App::DisplayDatabaseError).
namespace ListFailure {

void TellNoMemory();

}  // namespace ListFailure
