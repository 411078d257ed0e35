#pragma once

// The preferences store lives in the data library; this name stays for code
// written before it moved.
#include "data/SupPrefs.h"
