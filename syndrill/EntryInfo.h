#pragma once

#include <QDateTime>
#include <QString>

// One entry of a parsed feed, its values copied out of the document. Absent
// values are null strings and invalid dates.
class EntryInfo
{
public:
    virtual ~EntryInfo() = default;

    virtual QString title() const = 0;
    virtual QString link() const = 0;
    virtual QString creator() const = 0;
    virtual QDateTime date() const = 0;
    virtual QString description() const = 0;
    virtual QString content() const = 0;
    virtual QString category() const = 0;
};
