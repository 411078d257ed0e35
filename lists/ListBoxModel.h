#pragma once

#include "lists/SortMemory.h"
#include "lists/TextColumn.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QCollator;

// The rows behind a ListBox, column by column: each column's texts packed in
// one buffer and a picture number per row, kept in the order they came; the
// shown order is a list of row numbers. A hundred thousand rows cost a few
// allocations, and sorting moves numbers, not texts.
//
// Only the first columns, those a list shows, are columns of the model;
// the columns after them (record IDs, row keys) are kept beside the rows,
// for Cell and Sort alone. Views and accessibility clients read the model,
// so a screen reader hears the columns a sighted user sees, and no hidden
// cell is ever read, nor read as selected.
class ListBoxModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit ListBoxModel(int columnCount, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The columns kept, shown or not.
    int KeptColumns() const;
    // Makes the first `count` kept columns (at least one) the model's columns.
    void SetShownColumns(int count);
    // A row whose picture is `picture` is described to screen readers with
    // `description` (what the picture tells a sighted user); "" describes it no more.
    void DescribePicture(const QPixmap& picture, const QString& description);

    void Clear();
    // Appends rows; missing cells are empty, extra cells are dropped. One
    // picture is every row's; otherwise pictures go with rows by position.
    void Append(const QList<QStringList>& rows, const QList<QPixmap>& pictures);
    // Appends rows given column by column (each column one cell per row;
    // missing columns and cells are empty), row r with
    // pictures[pictureOfRow[r]] (none when out of range).
    void AppendColumns(QList<TextColumn> columns, const QList<int>& pictureOfRow, const QList<QPixmap>& pictures);
    void Remove(int row);
    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString& text);
    QIcon Picture(int row) const;
    void SetPicture(int row, const QPixmap& picture);
    QString Heading(int column) const;
    // Cells of the column given by `text` (from the row's number in the order
    // rows came, which a sort does not change) whenever they are asked for,
    // instead of kept: for long texts of many rows. An empty function keeps
    // them again.
    void SetColumnText(int column, std::function<QString(int row)> text);
    void SetHeading(int column, const QString& text);

    // Stable sort of the rows by one column in the collator's order; every
    // row's sort key is made once and only the row numbers move. Views see a
    // reset: no row stays selected. False when there was no memory for the
    // sort: the rows then keep the order they had. The last few long sorts
    // are kept: the same texts sorted again take the kept order at once.
    bool Sort(int column, const QCollator& collator);

    // Every row replaced at once, in two steps, so that a list whose new
    // rows find no memory stays as it was. Stage makes the new rows (as
    // AppendColumns takes them) apart from those shown, sorted by
    // `sortColumn` (a column of kept cells; -1: in the order given); false
    // when there was no memory for them or their sort, and nothing changed.
    // ShowStaged then shows them (a reset), which cannot fail, and frees the
    // rows shown before.
    [[nodiscard]] bool Stage(QList<TextColumn> columns, const QList<int>& pictureOfRow, const QList<QPixmap>& pictures,
                             int sortColumn, const QCollator& collator);
    void ShowStaged();

private:
    // Rows and their order as Stage makes them.
    struct Staged {
        std::vector<TextColumn> columns;
        std::vector<int> pictures;
        std::vector<int> order;
        QList<QIcon> icons;
        QList<qint64> iconKeys;
    };

    // Sorts `order` (stored rows) by a column of kept cells, or takes the
    // order of a long sort kept when nothing it sorted has changed since.
    bool SortByKeptCells(const TextColumn& texts, std::vector<int>& order, const QCollator& collator);
    int pictureNumber(const QPixmap& picture);  // -1 for a null picture
    static int PictureNumber(const QPixmap& picture, QList<QIcon>& icons, QList<qint64>& iconKeys);
    // Bracket an append of `count` rows; true when the list was empty and is reset instead.
    bool beginAppend(qsizetype count);
    void endAppend(bool wasReset);
    void showNewRows(qsizetype count);  // the last `count` stored rows

    // The rows as they came: columns_[column].At(stored row), pictures_[stored row].
    std::vector<TextColumn> columns_;
    std::vector<int> pictures_;  // index into icons_, -1 for none
    std::vector<int> order_;     // per shown row: its stored row
    QList<QIcon> icons_;         // the distinct pictures in use
    QList<qint64> iconKeys_;     // their pixmaps' cache keys
    QStringList headings_;
    QList<std::function<QString(int row)>> columnTexts_;  // per column; empty for kept cells
    int shownColumns_;                                    // the model's columns: the first kept ones
    QHash<qint64, QString> pictureDescriptions_;          // by the pixmap's cache key
    SortMemory keptSorts_;                                // of a column of kept cells
    std::optional<Staged> staged_;
};
