#pragma once

#include "MenuActionType.h"

#include <QHash>

#include <initializer_list>
#include <utility>

// A controller's commands: the handler of each code it owns. A code the
// table lacks is left to the other controllers.
template<typename Owner>
class ActionTable {
public:
    using Handler = void (Owner::*)(MenuActionType code);

    ActionTable(std::initializer_list<std::pair<MenuActionType, Handler>> entries)
    {
        for (const auto &[code, handler] : entries)
            mHandlers.insert(code, handler);
    }

    // Runs the owner's handler of the notification's code; false when the
    // notification has no code or the table no handler for it.
    bool perform(Owner *owner, const Notification &notification) const
    {
        const std::optional<MenuActionType> code = MenuActionCode(notification);
        return code && perform(owner, *code);
    }

    // Runs the owner's handler of the code; false when there is none.
    bool perform(Owner *owner, MenuActionType code) const
    {
        if (!owner)
            return false;
        const auto it = mHandlers.constFind(code);
        if (it == mHandlers.cend())
            return false;
        (owner->*(it.value()))(code);
        return true;
    }

private:
    QHash<MenuActionType, Handler> mHandlers;
};
