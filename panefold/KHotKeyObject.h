#pragma once

// A target of a hot key: what KHotKeyApplication calls for each press.
class KHotKeyObject {
public:
    virtual ~KHotKeyObject() = default;
    virtual void handleHotKey() = 0;
};
