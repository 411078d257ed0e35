#include "data/EntrySearch.h"

#include "platform/Database.h"
#include "platform/RecordSet.h"

#include <sqlcipher/sqlite3.h>

#include <QHash>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <numeric>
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

struct FoundEntry {
    int categoryIndex = -1;
    qint64 id = -1;
    int hits = 0;
    QString description;
    QString texts[4];  // field names, field values as shown, file, notes

    bool Read(QByteArrayView found, bool withTexts) {
        const char* at = found.data();
        const char* const end = at + found.size();
        if (!Take(at, end, &hits, sizeof hits))
            return false;
        if (!TakeText(at, end, description))
            return false;
        if (!withTexts || (hits & SecuredBit))
            return true;
        const int bits[] = {FieldNameBit, FieldValueBit, FileBit, NotesBit};
        for (int i = 0; i < 4; ++i)
            if ((hits & bits[i]) && !TakeText(at, end, texts[i]))
                return false;
        return true;
    }

private:
    static bool Take(const char*& at, const char* end, void* out, size_t size) {
        if (size_t(end - at) < size)
            return false;
        std::memcpy(out, at, size);
        at += size;
        return true;
    }
    static bool TakeText(const char*& at, const char* end, QString& out) {
        quint32 size = 0;
        if (!Take(at, end, &size, sizeof size) || size_t(end - at) < size)
            return false;
        out = QString::fromUtf8(at, qsizetype(size));
        at += size;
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

void AddHits(const FoundEntry& entry, qint64 categoryID, const QString& category, QList<FindHit>& hits) {
    FindHit hit;
    hit.categoryID = categoryID;
    hit.category = category;
    hit.entryID = entry.id;
    hit.description = entry.description;
    hit.secured = entry.hits & SecuredBit;
    if (entry.hits & DescriptionBit) {
        hit.column = FindColumn::Description;
        hit.text = hit.secured ? QString() : entry.description;
        hits.append(hit);
    }
    const std::pair<int, FindColumn> columns[] = {{FieldNameBit, FindColumn::FieldName},
                                                  {FieldValueBit, FindColumn::FieldValue},
                                                  {FileBit, FindColumn::File},
                                                  {NotesBit, FindColumn::Notes}};
    for (int i = 0; i < 4; ++i) {
        if (!(entry.hits & columns[i].first))
            continue;
        hit.column = columns[i].second;
        hit.text = entry.texts[i];
        hits.append(hit);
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
    return search(text, options, true);
}

std::optional<QList<FindHit>> EntrySearch::FindWithoutTexts(const QString& text, FindOptions options) {
    return search(text, options, false);
}

std::optional<QList<FindHit>> EntrySearch::search(const QString& text, FindOptions options, bool withTexts) {
    auto categories = db_.SQLSelect(QString::fromLatin1(kCategoriesInOrder));
    if (!categories || db_.Error())
        return std::nullopt;
    QHash<qint64, int> categoryIndex;
    QList<qint64> categoryIDs;
    QStringList categoryNames;
    for (; !categories->IsEOF(); categories->MoveNext()) {
        const qint64 id = categories->IdxField(1).IntegerValue();
        categoryIndex.insert(id, int(categoryIDs.size()));
        categoryIDs << id;
        categoryNames << categories->IdxField(2).StringValue();
    }
    categories->Close();

    QList<FindHit> hits;
    if (text.isEmpty())
        return hits;
    if (!db_.CreateFunction(QString::fromLatin1(kFunctionName), kFunctionArguments, &FindFunction))
        return std::nullopt;
    // Hits in the order of their entries' IDs, each with its category's index.
    QList<FindHit> inEntryOrder;
    QList<int> categoryOfHit;
    const auto readFound = [&](const QueryRow& row) {
        // Only entries of existing categories count; category IDs are whole numbers.
        const int index = row.IsInteger(1) ? categoryIndex.value(row.Integer(1), -1) : -1;
        FoundEntry entry;
        if (index < 0 || !entry.Read(row.Bytes(2), withTexts))
            return;
        entry.id = row.Integer(0);
        const qsizetype before = inEntryOrder.size();
        AddHits(entry, categoryIDs.at(index), categoryNames.at(index), inEntryOrder);
        categoryOfHit.insert(categoryOfHit.size(), inEntryOrder.size() - before, index);
    };
    if (!db_.SQLSelectEach(QString::fromLatin1(kFindEntries),
                           {text, options.wholeWord ? 1 : 0, options.caseSensitive ? 1 : 0, withTexts ? 1 : 0},
                           readFound))
        return std::nullopt;

    // Grouped by category, each group keeping the entries' order: every hit
    // goes straight to its place.
    QList<qsizetype> place(categoryIDs.size() + 1, 0);
    for (const int index : std::as_const(categoryOfHit))
        ++place[index + 1];
    std::partial_sum(place.begin(), place.end(), place.begin());
    hits.resize(inEntryOrder.size());
    for (qsizetype i = 0; i < inEntryOrder.size(); ++i)
        hits[place[categoryOfHit.at(i)]++] = std::move(inEntryOrder[i]);
    return hits;
}
