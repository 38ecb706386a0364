#pragma once

// What the feed loader needs of the main window controller: the unread total
// it shows, and writing the subscription tree file after a feed's titles
// changed.
class RSSMain {
public:
    virtual ~RSSMain() = default;

    virtual int numberOfUnreadEntries() = 0;
    virtual void writeTreeData() = 0;
};
