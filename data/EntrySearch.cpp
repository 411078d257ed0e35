#include "data/EntrySearch.h"

#include "data/PartedRead.h"
#include "database/Database.h"
#include "database/RecordSet.h"

#include <sqlcipher/sqlite3.h>

#include <QHash>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Packed field items are one per line.
constexpr char kItemSeparator = '\n';

// What the search function reports for a row: one bit per column that holds
// the text, and whether the entry is behind a secure code.
enum HitBit : int {
    DescriptionBit = 1,
    FieldNameBit = 2,
    FieldValueBit = 4,
    FileBit = 8,
    NotesBit = 16,
    SecuredBit = 32,
};

// Looking at every entry with SQL text (instr, upper, LIKE) takes three
// times as long on a large database as this one call per row, so the rule
// runs here, inside the one query.
const char* const kFunctionName = "brindlecove_find";
constexpr int kFunctionArguments = 11;

// The columns of one entry that a hit's text comes from.
const char* const kOneEntry =
    "SELECT Description, FieldName, FieldValue, FieldMask, File, Notes FROM Passwords WHERE ID = ?";
// Whether there is any entry at all, without counting them.
const char* const kAnyEntry = "SELECT EXISTS (SELECT 1 FROM Passwords)";
const char* const kCategoriesInOrder = "SELECT ID, Category FROM Categories ORDER BY ID";
// The search runs once per entry (OFFSET keeps the inner select a step of
// its own) and gives NULL, or what the results show of the entry.
const char* const kFindEntries =
    "SELECT ID, CategoryID, Found FROM (SELECT ID, CategoryID, "
    "brindlecove_find(?, ?, ?, ?, Description, FieldName, FieldValue, FieldMask, File, Notes, SecureCode) AS Found "
    "FROM Passwords ORDER BY ID LIMIT -1 OFFSET 0) WHERE Found IS NOT NULL";
// The same over a part of the entries: from one ID up to another (that one
// left out), and from one ID on. Every ID, whatever its type, falls in
// exactly one of the parts a search is split into.
const char* const kFindEntriesBetween =
    "SELECT ID, CategoryID, Found FROM (SELECT ID, CategoryID, "
    "brindlecove_find(?, ?, ?, ?, Description, FieldName, FieldValue, FieldMask, File, Notes, SecureCode) AS Found "
    "FROM Passwords WHERE ID >= ? AND ID < ? ORDER BY ID LIMIT -1 OFFSET 0) WHERE Found IS NOT NULL";
const char* const kFindEntriesFrom =
    "SELECT ID, CategoryID, Found FROM (SELECT ID, CategoryID, "
    "brindlecove_find(?, ?, ?, ?, Description, FieldName, FieldValue, FieldMask, File, Notes, SecureCode) AS Found "
    "FROM Passwords WHERE ID >= ? ORDER BY ID LIMIT -1 OFFSET 0) WHERE Found IS NOT NULL";
const char* const kIDRange = "SELECT min(ID), max(ID) FROM Passwords";
const char* const kPageCount = "PRAGMA page_count";
const char* const kPageSize = "PRAGMA page_size";
const char* const kCacheSize = "PRAGMA cache_size";

// The search text as it is compared, made once per search.
struct Needle {
    QByteArray given;  // the search text as the query passed it
    bool wholeWord = false;
    bool caseSensitive = false;
    QString text;           // in capitals unless the search is case-sensitive
    std::string utf8;       // the same, as the column bytes are
    bool hasSpace = false;  // a whole word never holds a space
    bool hasLineEnd = false;
};

Needle Prepare(const QString& searchText, FindOptions options) {
    Needle needle;
    needle.given = searchText.toUtf8();
    needle.wholeWord = options.wholeWord;
    needle.caseSensitive = options.caseSensitive;
    needle.text = options.caseSensitive ? searchText : searchText.toUpper();
    const QByteArray bytes = needle.text.toUtf8();
    needle.utf8.assign(bytes.constData(), size_t(bytes.size()));
    needle.hasSpace = needle.text.contains(QLatin1Char(' '));
    needle.hasLineEnd = needle.text.contains(QLatin1Char(kItemSeparator));
    return needle;
}

std::string_view TextOf(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!text)
        return {};
    return {text, size_t(sqlite3_value_bytes(value))};
}

// Where the needle next stands in the text from `from` on; npos when nowhere.
// Looks at eight starting places at a time and compares only where both the
// first and the last byte of the needle fit: capitals make the first byte
// alone frequent.
size_t FindFrom(std::string_view text, std::string_view needle, size_t from) {
    constexpr size_t npos = std::string_view::npos;
    const size_t size = needle.size();
    if (from > text.size() || size > text.size() - from)
        return npos;
    if constexpr (std::endian::native != std::endian::little)
        return text.find(needle, from);
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHighBits = 0x8080808080808080ULL;
    const char* const at = text.data();
    const size_t lastStart = text.size() - size;
    const quint64 first = kOnes * static_cast<unsigned char>(needle.front());
    const quint64 last = kOnes * static_cast<unsigned char>(needle.back());
    size_t start = from;
    for (; start + 7 <= lastStart; start += 8) {
        quint64 firsts;
        quint64 lasts;
        std::memcpy(&firsts, at + start, 8);
        std::memcpy(&lasts, at + start + size - 1, 8);
        const quint64 differ = (firsts ^ first) | (lasts ^ last);
        // A byte of zero marks a place to compare; a borrow may mark more
        // places after the first, which the comparison then turns down.
        quint64 places = (differ - kOnes) & ~differ & kHighBits;
        while (places) {
            const size_t place = start + size_t(std::countr_zero(places) / 8);
            if (std::memcmp(at + place, needle.data(), size) == 0)
                return place;
            places &= places - 1;
        }
    }
    for (; start <= lastStart; ++start)
        if (at[start] == needle.front() && at[start + size - 1] == needle.back() &&
            std::memcmp(at + start, needle.data(), size) == 0)
            return start;
    return npos;
}

size_t FindFrom(std::u16string_view text, std::u16string_view needle, size_t from) { return text.find(needle, from); }

// Whether the needle stands in the text; as a whole word only between spaces
// or the text's ends (line ends and punctuation belong to the word).
template <typename Text>
bool Holds(Text text, Text needle, bool wholeWord) {
    if (needle.empty() || needle.size() > text.size())
        return false;
    size_t from = 0;
    for (;;) {
        const size_t at = FindFrom(text, needle, from);
        if (at == Text::npos)
            return false;
        if (!wholeWord)
            return true;
        const size_t end = at + needle.size();
        const bool starts = at == 0 || text[at - 1] == ' ';
        const bool ends = end == text.size() || text[end] == ' ';
        if (starts && ends)
            return true;
        from = at + 1;
    }
}

std::u16string_view Utf16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())};
}

// Eight ASCII bytes in capitals.
quint64 AsciiCapitals(quint64 word) {
    constexpr quint64 kFromA = 0x1F1F1F1F1F1F1F1FULL;    // 0x80 - 'a': the high bit from 'a' up
    constexpr quint64 kBeyondZ = 0x0505050505050505ULL;  // 0x80 - '{': the high bit from '{' up
    constexpr quint64 kHighBits = 0x8080808080808080ULL;
    const quint64 small = (word + kFromA) & ~(word + kBeyondZ) & kHighBits;
    return word - (small >> 2);  // 0x80 >> 2 is the distance from 'a' to 'A'
}

// What each character from U+0080 to U+FFFF becomes in capitals, in UTF-8,
// taken from QString::toUpper itself (some become two or three characters:
// "ß" is "SS"), so that capitals made here are exactly that function's.
class CapitalsTable {
public:
    static const CapitalsTable& Instance() {
        static const CapitalsTable table;
        return table;
    }
    std::string_view Of(char32_t character) const {
        const Entry& entry = entries_[character];
        return {entry.bytes, entry.size};
    }

private:
    struct Entry {
        char bytes[15];
        quint8 size;
    };
    CapitalsTable() : entries_(0x10000) {
        for (char32_t character = 0x80; character < 0x10000; ++character) {
            if (QChar::isSurrogate(character))
                continue;
            const QByteArray capitals = QString(QChar(character)).toUpper().toUtf8();
            Entry& entry = entries_[character];
            entry.size = quint8(std::min<qsizetype>(capitals.size(), sizeof entry.bytes));
            std::memcpy(entry.bytes, capitals.constData(), entry.size);
        }
    }
    std::vector<Entry> entries_;
};

// The character whose UTF-8 starts at text[at] (a byte from 0x80 up), and
// its length; a length of 0 for anything but the shortest form of a
// character (surrogates and bytes that start nothing included).
char32_t DecodeUtf8(std::string_view text, size_t at, size_t& length) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const auto follows = [&](size_t i) { return at + i < text.size() && (byte(i) & 0xC0) == 0x80; };
    length = 0;
    const unsigned char lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF && follows(1)) {
        length = 2;
        return char32_t(lead & 0x1F) << 6 | (byte(1) & 0x3F);
    }
    if (lead >= 0xE0 && lead <= 0xEF && follows(1) && follows(2)) {
        const char32_t character = char32_t(lead & 0x0F) << 12 | char32_t(byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        if (character >= 0x800 && !QChar::isSurrogate(character))
            length = 3;
        return character;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && follows(1) && follows(2) && follows(3)) {
        const char32_t character = char32_t(lead & 0x07) << 18 | char32_t(byte(1) & 0x3F) << 12 |
                                   char32_t(byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
        if (character >= 0x10000 && character <= 0x10FFFF)
            length = 4;
        return character;
    }
    return 0;
}

// Capitals of UTF-8 text in UTF-8, exactly as QString::toUpper makes them,
// written to `buffer`: ASCII eight bytes at a time (every text of every entry
// passes here), other characters from the table. nullopt for text that is
// not valid UTF-8.
std::optional<std::string_view> Utf8Capitals(std::string_view text, std::string& buffer) {
    constexpr quint64 kHighBits = 0x8080808080808080ULL;
    // No character has capitals more than three times as long as itself.
    if (buffer.size() < 3 * text.size())
        buffer.resize(3 * text.size());
    char* const start = buffer.data();
    char* to = start;
    const char* const in = text.data();
    const size_t size = text.size();
    size_t at = 0;
    while (at < size) {
        if (at + 8 <= size) {
            quint64 word;
            std::memcpy(&word, in + at, 8);
            if (!(word & kHighBits)) {
                word = AsciiCapitals(word);
                std::memcpy(to, &word, 8);
                to += 8;
                at += 8;
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(in[at]);
        if (byte < 0x80) {
            *to++ = static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - ('a' - 'A') : byte);
            ++at;
            continue;
        }
        size_t length = 0;
        const char32_t character = DecodeUtf8(text, at, length);
        if (length == 0)
            return std::nullopt;
        std::string_view capitals;
        std::string beyond;
        if (character < 0x10000) {
            capitals = CapitalsTable::Instance().Of(character);
        } else {
            const char32_t single[] = {character};
            beyond = QString::fromUcs4(single, 1).toUpper().toStdString();
            capitals = beyond;
        }
        std::memcpy(to, capitals.data(), capitals.size());
        to += capitals.size();
        at += length;
    }
    return std::string_view(start, size_t(to - start));
}

bool MatchesText(std::string_view text, const Needle& needle, std::string& scratch) {
    if (needle.utf8.empty() || (needle.wholeWord && needle.hasSpace))
        return false;
    if (needle.caseSensitive)
        return Holds(text, std::string_view(needle.utf8), needle.wholeWord);
    // UTF-8 is searched as it is: a needle of whole characters is only ever
    // found at the start of a character.
    if (const auto capitals = Utf8Capitals(text, scratch))
        return Holds(*capitals, std::string_view(needle.utf8), needle.wholeWord);
    // Text that is not valid UTF-8 is read as QString reads it.
    const QString capitals = QString::fromUtf8(text.data(), qsizetype(text.size())).toUpper();
    return Holds(Utf16(capitals), Utf16(needle.text), needle.wholeWord);
}

bool IsAsciiSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A code that trims to nothing is no code.
bool HasSecureCode(std::string_view code) {
    for (const char c : code) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            return !QString::fromUtf8(code.data(), qsizetype(code.size())).trimmed().isEmpty();
        if (!IsAsciiSpace(byte))
            return true;
    }
    return false;
}

bool IsTrueItem(std::string_view item) {
    return item.size() == 4 && (item[0] | 0x20) == 't' && (item[1] | 0x20) == 'r' && (item[2] | 0x20) == 'u' &&
           (item[3] | 0x20) == 'e';
}

// Takes the next packed item off the front of a text.
std::string_view NextItem(std::string_view& rest, bool& more) {
    const size_t end = rest.find(kItemSeparator);
    const std::string_view item = rest.substr(0, end);
    more = end != std::string_view::npos;
    rest = more ? rest.substr(end + 1) : std::string_view();
    return item;
}

// One "*" per character of a UTF-8 value, as the record view shows it.
void AppendStars(std::string_view value, std::string& out) {
    for (const char c : value)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            out += '*';
}

enum class MaskedValue { LeftOut, Stars };

// The packed field values again, each masked one left empty or shown as
// stars, so that line ends stay where they were.
void RewriteMasked(std::string_view values, std::string_view masks, MaskedValue masked, std::string& out) {
    out.clear();
    std::string_view valueRest = values;
    std::string_view maskRest = masks;
    bool moreValues = !values.empty();
    bool first = true;
    while (moreValues) {
        const std::string_view value = NextItem(valueRest, moreValues);
        bool moreMasks = false;
        const std::string_view mask = maskRest.empty() ? std::string_view() : NextItem(maskRest, moreMasks);
        if (!first)
            out += kItemSeparator;
        first = false;
        if (!IsTrueItem(mask))
            out.append(value);
        else if (masked == MaskedValue::Stars)
            AppendStars(value, out);
    }
}

bool AnyMasked(std::string_view masks) {
    for (std::string_view rest = masks; !rest.empty();) {
        bool more = false;
        if (IsTrueItem(NextItem(rest, more)))
            return true;
    }
    return false;
}

// Whether the field values hold the needle with every masked one left out
// (as an empty line). `unmasked` is scratch space.
bool MatchesValues(std::string_view values, std::string_view masks, const Needle& needle, std::string& scratch,
                   std::string& unmasked) {
    // Leaving a value out only empties its line, so a needle that stays on
    // one line and is found there is also found in the values as stored:
    // only those few entries need their values rewritten.
    if (!needle.hasLineEnd && !MatchesText(values, needle, scratch))
        return false;
    if (!AnyMasked(masks))
        return needle.hasLineEnd ? MatchesText(values, needle, scratch) : true;
    RewriteMasked(values, masks, MaskedValue::LeftOut, unmasked);
    return MatchesText(unmasked, needle, scratch);
}

// The field values as the results show them: a masked value as stars.
std::string_view ShownValues(std::string_view values, std::string_view masks, std::string& out) {
    RewriteMasked(values, masks, MaskedValue::Stars, out);
    return out;
}

bool SameNeedle(const Needle& needle, sqlite3_value** arguments) {
    const std::string_view given = TextOf(arguments[0]);
    return needle.wholeWord == (sqlite3_value_int(arguments[1]) != 0) &&
           needle.caseSensitive == (sqlite3_value_int(arguments[2]) != 0) &&
           given == std::string_view(needle.given.constData(), size_t(needle.given.size()));
}

// What the search gives back for a found entry, read by FoundEntry: the
// HitBits, then the description and the text of each column with a hit,
// each as its length and its UTF-8 bytes.
class FoundWriter {
public:
    explicit FoundWriter(int hits) : bytes_(Buffer()) {
        bytes_.clear();
        Put(&hits, sizeof hits);
    }
    void Add(std::string_view text) {
        const auto size = quint32(text.size());
        Put(&size, sizeof size);
        Put(text.data(), text.size());
    }
    void Result(sqlite3_context* context) {
        void* copy = sqlite3_malloc64(bytes_.size());
        if (!copy) {
            sqlite3_result_error_nomem(context);
            return;
        }
        std::memcpy(copy, bytes_.data(), bytes_.size());
        sqlite3_result_blob64(context, copy, bytes_.size(), sqlite3_free);
    }

private:
    // One buffer for every found entry of the search, grown once.
    static std::string& Buffer() {
        thread_local std::string buffer;
        return buffer;
    }
    void Put(const void* data, size_t size) { bytes_.append(static_cast<const char*>(data), size); }
    std::string& bytes_;
};

// A found entry as the search function gave it back (see FoundWriter); its
// texts are views into those bytes.
struct FoundEntry {
    int hits = 0;
    std::string_view description;
    std::string_view texts[4];  // field names, field values as shown, file, notes

    bool Read(std::string_view found, bool withTexts) {
        if (!Take(found, &hits, sizeof hits) || !TakeText(found, description))
            return false;
        if (!withTexts || (hits & SecuredBit))
            return true;
        const int bits[] = {FieldNameBit, FieldValueBit, FileBit, NotesBit};
        for (int i = 0; i < 4; ++i)
            if ((hits & bits[i]) && !TakeText(found, texts[i]))
                return false;
        return true;
    }

private:
    static bool Take(std::string_view& rest, void* out, size_t size) {
        if (rest.size() < size)
            return false;
        std::memcpy(out, rest.data(), size);
        rest.remove_prefix(size);
        return true;
    }
    static bool TakeText(std::string_view& rest, std::string_view& out) {
        quint32 size = 0;
        if (!Take(rest, &size, sizeof size) || rest.size() < size)
            return false;
        out = rest.substr(0, size);
        rest.remove_prefix(size);
        return true;
    }
};

// The search of one entry: column[0..6] are Description, FieldName,
// FieldValue, FieldMask, File, Notes and SecureCode.
void SearchEntry(sqlite3_context* context, const Needle& needle, bool withTexts, sqlite3_value** column) {
    thread_local std::string scratch;
    thread_local std::string values;
    const std::string_view description = TextOf(column[0]);
    const std::string_view fieldValues = TextOf(column[2]);
    const std::string_view masks = TextOf(column[3]);
    const std::string_view texts[] = {TextOf(column[1]), fieldValues, TextOf(column[4]), TextOf(column[5])};
    const int bits[] = {FieldNameBit, FieldValueBit, FileBit, NotesBit};

    int hits = MatchesText(description, needle, scratch) ? DescriptionBit : 0;
    if (HasSecureCode(TextOf(column[6]))) {
        hits = hits ? hits | SecuredBit : 0;
    } else {
        for (int i = 0; i < 4; ++i) {
            const bool found = bits[i] == FieldValueBit ? MatchesValues(fieldValues, masks, needle, scratch, values)
                                                        : MatchesText(texts[i], needle, scratch);
            if (found)
                hits |= bits[i];
        }
    }
    if (!hits) {
        sqlite3_result_null(context);
        return;
    }
    FoundWriter found(hits);
    found.Add(description);
    if (withTexts && !(hits & SecuredBit)) {
        for (int i = 0; i < 4; ++i) {
            if (!(hits & bits[i]))
                continue;
            found.Add(bits[i] == FieldValueBit ? ShownValues(fieldValues, masks, values) : texts[i]);
        }
    }
    found.Result(context);
}

// brindlecove_find(text, whole word, case-sensitive, with texts, Description,
// FieldName, FieldValue, FieldMask, File, Notes, SecureCode): NULL, or the
// entry as found (the texts of its columns with hits only when asked for).
void FindFunction(sqlite3_context* context, int argumentCount, sqlite3_value** arguments) {
    if (argumentCount != kFunctionArguments) {
        sqlite3_result_error(context, "brindlecove_find takes eleven values", -1);
        return;
    }
    // The prepared search text stays with the statement from row to row.
    auto* kept = static_cast<Needle*>(sqlite3_get_auxdata(context, 0));
    std::unique_ptr<Needle> fresh;
    if (!kept || !SameNeedle(*kept, arguments)) {
        const std::string_view given = TextOf(arguments[0]);
        FindOptions options;
        options.wholeWord = sqlite3_value_int(arguments[1]) != 0;
        options.caseSensitive = sqlite3_value_int(arguments[2]) != 0;
        fresh = std::make_unique<Needle>(Prepare(QString::fromUtf8(given.data(), qsizetype(given.size())), options));
        kept = fresh.get();
    }
    SearchEntry(context, *kept, sqlite3_value_int(arguments[3]) != 0, arguments + 4);
    if (fresh)
        sqlite3_set_auxdata(context, 0, fresh.release(), [](void* needle) { delete static_cast<Needle*>(needle); });
}

// What a pass over entries found, in the order of their IDs: each entry's
// result as the search function gave it, all in one buffer.
struct FoundPart {
    struct Row {
        qint64 id;
        int category;  // index of the entry's category
        size_t at;     // its result in bytes
        size_t size;
    };
    std::string bytes;
    std::vector<Row> rows;
};

// Category IDs -> their place in the order of the IDs.
using CategoryIndex = QHash<qint64, int>;

// One pass of the search query over the entries `values` tell (the search
// text and options, then an ID range for a part), keeping the entries found
// that belong to a category.
bool FindEntries(Database& db, const char* sql, const QVariantList& values, const CategoryIndex& categories,
                 FoundPart& found) {
    return db.SQLSelectEach(QString::fromLatin1(sql), values, [&](const QueryRow& row) {
        // Only entries of existing categories count; category IDs are whole numbers.
        const int category = row.IsInteger(1) ? categories.value(row.Integer(1), -1) : -1;
        if (category < 0)
            return;
        const QByteArrayView result = row.Bytes(2);
        found.rows.push_back({row.Integer(0), category, found.bytes.size(), size_t(result.size())});
        found.bytes.append(result.data(), size_t(result.size()));
    });
}

// Parts per thread: a thread slowed by other work takes fewer of them.
constexpr int kPartsPerThread = 4;

// One thread while the whole file fits in the connection's page cache: a
// search then reads it from there, which beats other connections reading
// (and decrypting) the file again. A larger file is read from disk (and
// decrypted) by every search: then a thread per processor.
int ThreadsFor(Database& db) {
    const std::optional<qint64> pages = db.SQLSelectInteger(QString::fromLatin1(kPageCount));
    const std::optional<qint64> pageSize = db.SQLSelectInteger(QString::fromLatin1(kPageSize));
    const std::optional<qint64> cacheSize = db.SQLSelectInteger(QString::fromLatin1(kCacheSize));
    if (!pages || !pageSize || !cacheSize)
        return 1;
    // A negative size is in kibibytes, a positive one in pages.
    const qint64 cacheBytes = *cacheSize < 0 ? -*cacheSize * 1024 : *cacheSize * *pageSize;
    if (*pages * *pageSize <= cacheBytes)
        return 1;
    return PartedRead::Processors();
}

// The search spread over `threads` connections of their own, each taking
// parts of the entries in turn: on a file larger than the page cache every
// search reads (and decrypts) every page again, which then runs on every
// processor at once. The parts in order, and in `used` how many threads
// read them. nullopt when no reader could be opened or a part failed.
std::optional<std::vector<FoundPart>> FindInParts(Database& db, int threads, const QVariantList& values,
                                                  const CategoryIndex& categories, int& used) {
    std::optional<qint64> low;
    std::optional<qint64> high;
    const bool ok = db.SQLSelectEach(QString::fromLatin1(kIDRange), {}, [&](const QueryRow& row) {
        if (row.IsInteger(0) && row.IsInteger(1)) {
            low = row.Integer(0);
            high = row.Integer(1);
        }
    });
    if (!ok || !low || !high)
        return std::nullopt;
    const std::vector<PartedRead::Range> ranges = PartedRead::Split(*low, *high, threads * kPartsPerThread);
    std::vector<FoundPart> parts(ranges.size());
    const auto readPart = [&](Database& reader, const PartedRead::Range& range, size_t part) {
        QVariantList partValues = values;
        partValues << range.from;
        if (range.before)
            partValues << *range.before;
        return FindEntries(reader, range.before ? kFindEntriesBetween : kFindEntriesFrom, partValues, categories,
                           parts[part]);
    };
    const std::optional<int> readers = PartedRead::Run(db, ranges, threads, false, readPart);
    if (!readers)
        return std::nullopt;
    used = *readers;
    return parts;
}

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The entry's hits in column order, and with `texts` their texts.
void AddHits(qint64 id, int category, const FoundEntry& entry, FoundHits& hits, QStringList* texts) {
    hits.AddEntry(id, category, Utf8(entry.description));
    const bool secured = entry.hits & SecuredBit;
    if (entry.hits & DescriptionBit) {
        hits.AddHit(FindColumn::Description, secured);
        if (texts)
            *texts << (secured ? QString() : Utf8(entry.description));
    }
    const std::pair<int, FindColumn> columns[] = {{FieldNameBit, FindColumn::FieldName},
                                                  {FieldValueBit, FindColumn::FieldValue},
                                                  {FileBit, FindColumn::File},
                                                  {NotesBit, FindColumn::Notes}};
    for (int i = 0; i < 4; ++i) {
        if (!(entry.hits & columns[i].first))
            continue;
        hits.AddHit(columns[i].second, secured);
        if (texts)
            *texts << Utf8(entry.texts[i]);
    }
}

}  // namespace

std::optional<QString> EntrySearch::HitText(const FindHit& hit) {
    if (hit.secured)
        return QString();
    std::optional<QString> text;
    const bool ok = db_.SQLSelectEach(QString::fromLatin1(kOneEntry), {hit.entryID}, [&](const QueryRow& row) {
        thread_local std::string shown;
        switch (hit.column) {
        case FindColumn::Description:
            text = row.Text(0);
            break;
        case FindColumn::FieldName:
            text = row.Text(1);
            break;
        case FindColumn::FieldValue: {
            const std::string_view values(row.Bytes(2).data(), size_t(row.Bytes(2).size()));
            const std::string_view masks(row.Bytes(3).data(), size_t(row.Bytes(3).size()));
            const std::string_view stars = ShownValues(values, masks, shown);
            text = QString::fromUtf8(stars.data(), qsizetype(stars.size()));
            break;
        }
        case FindColumn::File:
            text = row.Text(4);
            break;
        case FindColumn::Notes:
            text = row.Text(5);
            break;
        }
    });
    if (!ok)
        return std::nullopt;
    return text ? text : QString();
}

std::optional<bool> EntrySearch::HasEntries() {
    auto rs = db_.SQLSelect(QString::fromLatin1(kAnyEntry));
    if (!rs || db_.Error() || rs->IsEOF())
        return std::nullopt;
    const bool any = rs->IdxField(1).IntegerValue() != 0;
    rs->Close();
    return any;
}

std::optional<QList<FindHit>> EntrySearch::Find(const QString& text, FindOptions options) {
    FoundHits found;
    QStringList texts;
    if (!search(text, options, found, &texts))
        return std::nullopt;
    const std::vector<qsizetype> from = found.GroupByCategory();
    QList<FindHit> hits;
    hits.reserve(found.Size());
    for (qsizetype i = 0; i < found.Size(); ++i) {
        hits << found.At(i);
        hits.back().text = texts.at(from[size_t(i)]);
    }
    return hits;
}

std::optional<FoundHits> EntrySearch::FindWithoutTexts(const QString& text, FindOptions options) {
    FoundHits found;
    if (!search(text, options, found, nullptr))
        return std::nullopt;
    found.GroupByCategory();
    return found;
}

bool EntrySearch::search(const QString& text, FindOptions options, FoundHits& hits, QStringList* texts) {
    auto rs = db_.SQLSelect(QString::fromLatin1(kCategoriesInOrder));
    if (!rs || db_.Error())
        return false;
    CategoryIndex categories;
    for (int index = 0; !rs->IsEOF(); rs->MoveNext(), ++index) {
        const qint64 id = rs->IdxField(1).IntegerValue();
        categories.insert(id, index);
        hits.AddCategory(id, rs->IdxField(2).StringValue());
    }
    rs->Close();
    if (text.isEmpty())
        return true;
    if (!db_.CreateFunction(QString::fromLatin1(kFunctionName), kFunctionArguments, &FindFunction))
        return false;

    const bool withTexts = texts != nullptr;
    const QVariantList values{text, options.wholeWord ? 1 : 0, options.caseSensitive ? 1 : 0, withTexts ? 1 : 0};
    const int threads = threads_ > 0 ? threads_ : ThreadsFor(db_);
    std::optional<std::vector<FoundPart>> parts;
    // Other connections would not see changes not committed yet.
    if (threads > 1 && !db_.InTransaction())
        parts = FindInParts(db_, threads, values, categories, threadsUsed_);
    if (!parts) {
        threadsUsed_ = 1;
        parts.emplace(1);
        if (!FindEntries(db_, kFindEntries, values, categories, parts->front()))
            return false;
    }
    for (const FoundPart& part : *parts) {
        for (const FoundPart::Row& row : part.rows) {
            FoundEntry entry;
            if (entry.Read(std::string_view(part.bytes).substr(row.at, row.size), withTexts))
                AddHits(row.id, row.category, entry, hits, texts);
        }
    }
    return true;
}
