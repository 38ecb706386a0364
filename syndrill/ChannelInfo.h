#pragma once

#include <QDateTime>
#include <QString>

// The channel of a parsed feed. Absent values are null strings and invalid
// dates. Each getter queries the feed's tree afresh.
class ChannelInfo
{
public:
    virtual ~ChannelInfo() = default;

    virtual QString title() = 0;
    virtual QString link() = 0;
    virtual QString creator() = 0;
    virtual QDateTime date() = 0;
    virtual QString description() = 0;
};
