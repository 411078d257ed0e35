#include "data/find/FindFunction.h"

#include "data/SecureCode.h"
#include "data/find/FoundRecord.h"
#include "data/find/MaskedValues.h"
#include "data/find/SearchText.h"
#include "database/Database.h"
#include "platform/SecretText.h"

#include <sqlcipher/sqlite3.h>

#include <QByteArray>
#include <QStringDecoder>

#include <memory>
#include <string>
#include <string_view>

namespace {

const char* const kName = "brindlecove_find";
constexpr int kArguments = 11;

std::string_view TextOf(sqlite3_value* value) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!text)
        return {};
    return {text, size_t(sqlite3_value_bytes(value))};
}

// The search as the query gave it, prepared once per statement.
struct Search {
    Search(std::string_view bytes, FindOptions searchOptions)
        : given(bytes.data(), qsizetype(bytes.size())), options(searchOptions), text(Decoded(given), options) {}

    // Whether the query's arguments ask for this search (checked on each row).
    bool Is(sqlite3_value** arguments) const {
        return options.wholeWord == (sqlite3_value_int(arguments[1]) != 0) &&
               options.caseSensitive == (sqlite3_value_int(arguments[2]) != 0) &&
               TextOf(arguments[0]) == std::string_view(given.constData(), size_t(given.size()));
    }

    // The search text exactly as it was bound: a byte-order mark at its
    // start is part of what is searched for.
    static QString Decoded(const QByteArray& bytes) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }

    QByteArray given;
    FindOptions options;
    SearchText text;
};

// The search of one entry: column[0..6] are Description, FieldName,
// FieldValue, FieldMask, File, Notes and SecureCode.
void SearchEntry(sqlite3_context* context, const SearchText& search, bool withTexts, sqlite3_value** column) {
    // Overwritten after each entry: the thread keeps them as long as it lives.
    thread_local WipedBytes shown;
    thread_local WipedBytes bytes;
    const std::string_view fieldValues = TextOf(column[2]);
    const std::string_view masks = TextOf(column[3]);
    FoundRecord found;
    found.description = TextOf(column[0]);
    found.texts[0] = TextOf(column[1]);
    found.texts[1] = fieldValues;
    found.texts[2] = TextOf(column[4]);
    found.texts[3] = TextOf(column[5]);

    found.hits = search.Matches(found.description) ? FoundRecord::DescriptionBit : 0;
    const std::string_view code = TextOf(column[6]);
    if (SecureCode::Present(QByteArrayView(code.data(), qsizetype(code.size())))) {
        found.hits = found.hits ? found.hits | FoundRecord::SecuredBit : 0;
    } else {
        for (int i = 0; i < 4; ++i) {
            const int bit = FoundRecord::kTextBits[i];
            if (bit == FoundRecord::FieldValueBit ? search.MatchesValues(fieldValues, masks)
                                                  : search.Matches(found.texts[i]))
                found.hits |= bit;
        }
    }
    if (!found.hits) {
        sqlite3_result_null(context);
        return;
    }
    if (withTexts && (found.hits & FoundRecord::FieldValueBit))
        found.texts[1] = MaskedValues::Shown(fieldValues, masks, shown);
    found.Write(withTexts, bytes);
    sqlite3_result_blob64(context, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    SecretText::WipeBytes(bytes.data(), bytes.size());
    SecretText::WipeBytes(shown.data(), shown.size());
}

void FindInEntry(sqlite3_context* context, sqlite3_value** arguments) {
    // The prepared search stays with the statement from row to row.
    auto* kept = static_cast<Search*>(sqlite3_get_auxdata(context, 0));
    std::unique_ptr<Search> fresh;
    if (!kept || !kept->Is(arguments)) {
        FindOptions options;
        options.wholeWord = sqlite3_value_int(arguments[1]) != 0;
        options.caseSensitive = sqlite3_value_int(arguments[2]) != 0;
        fresh = std::make_unique<Search>(TextOf(arguments[0]), options);
        kept = fresh.get();
    }
    SearchEntry(context, kept->text, sqlite3_value_int(arguments[3]) != 0, arguments + 4);
    if (fresh)
        sqlite3_set_auxdata(context, 0, fresh.release(), [](void* search) { delete static_cast<Search*>(search); });
}

void Find(sqlite3_context* context, int argumentCount, sqlite3_value** arguments) {
    if (argumentCount != kArguments) {
        sqlite3_result_error(context, "brindlecove_find takes eleven values", -1);
        return;
    }
    // Nothing may be thrown through the engine, which calls this on the
    // find's threads: no memory for the search's texts ends the query.
    try {
        FindInEntry(context, arguments);
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

}  // namespace

bool FindFunction::Register(Database& db) { return db.CreateFunction(QString::fromLatin1(kName), kArguments, &Find); }
