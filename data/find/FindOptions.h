#pragma once

// How a find compares its text with an entry's.
struct FindOptions {
    bool wholeWord = false;      // only text between spaces (or the ends) that equals the search text
    bool caseSensitive = false;  // otherwise both texts are compared in capitals
};
