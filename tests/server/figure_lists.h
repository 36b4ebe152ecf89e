#pragma once
// Lists of figures as the table tests write them: "1,2.5,3".

#include <QString>
#include <QStringList>

#include <vector>

inline std::vector<double> numbers(const QString& list)
{
    std::vector<double> v;
    for (const QString& x : list.split(',', Qt::SkipEmptyParts))
        v.push_back(x.toDouble());
    return v;
}

template <class T> QString joined(const std::vector<T>& v)
{
    QStringList out;
    for (const T& x : v)
        out << QString::number(x);
    return out.join(',');
}
