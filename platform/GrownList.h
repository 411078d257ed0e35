#pragma once

#include <QList>

#include <initializer_list>

// The list a brace list gives, made one item at a time. Qt makes a list from
// a brace list (or of a size) in one allocation and, when that finds no
// memory, writes the items through the block it did not get; a list that
// grows throws std::bad_alloc instead, which the caller can catch and tell.
// Every list made where a failure must be told (a list's rows, bound values)
// is made so.
template <typename T>
QList<T> GrownList(std::initializer_list<T> items) {
    QList<T> list;
    for (const T& item : items)
        list.append(item);
    return list;
}
